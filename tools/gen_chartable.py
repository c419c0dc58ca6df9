#!/usr/bin/python3
"""Build dictionary/chartable.txt from Unicode's Unihan database.

Row format (one row a line, UTF-8, LF line ends, no header, no BOM):

    "字"<TAB>strokes<TAB>"reading,reading"

  field 1  the character, one code point, between two U+0022
  field 2  total stroke count, decimal, no leading zero, at least 1
  field 3  the readings between two U+0022, separated by "," with no blanks:
           lower-case pinyin with tone marks, NFC, neutral tone unmarked,
           ü written as ü. Letters Unicode has no precomposed form for (m̀,
           m̄, ê̄, ê̌) stay as base letter + combining mark.

Rows run like a radical index: by the first kRSUnicode value (radical, then
a simplified-radical form 120' right after 120, then residual strokes), then
by code point. Keys are unique.

Which characters:
  * every unified ideograph with any of kTGHZ2013, kXHC1983, kMandarin,
    kHanyuPinyin;
  * every CJK compatibility ideograph whose canonical decomposition is a
    character with a row. It carries that character's readings (the sound is
    the counterpart's; Unihan's own kMandarin for two of them agrees), but
    its own kTotalStrokes and kRSUnicode, since those describe the glyph that
    code point shows.

Readings, in this order of sources:
  1. kTGHZ2013 (the 8,105 characters of the 2013 standard table): exactly
     its syllables, neutral tones included, and the few current readings
     of ADDED_READINGS, each confirmed by kXHC1983 and kHanyuPinyin; then,
     after the row's other readings, those of APPENDED_READINGS, each
     confirmed by the Unihan fields it names;
  2. else kXHC1983 (Xiandai Hanyu Cidian);
  3. else kMandarin, then the kHanyuPinyin readings not already present.
Location numbers (and kXHC1983's "*" marks) are dropped. A syllable that is
not Mandarin pinyin (see tools/syllables.txt) is dropped and reported on stderr; a
character left with no reading gets no row.

Order within a row: kMandarin's first (mainland) value first when it is among
the readings; then readings with a kHanyuPinlu count, most frequent first;
then the rest in source order; APPENDED_READINGS last, in their listed
order, so that adding one moves no reading the programs index.

Strokes: the first kTotalStrokes value; without one, the kRSUnicode residual
plus the radical's strokes (kTotalStrokes of the lowest code point listed
with that radical and residual 0). Unihan 15.0 gives every row kTotalStrokes.

Usage: gen_chartable.py [--unihan DIR] [--output PATH] [--check]
--check compares with the file instead of writing it: exit 0 when equal, 1
when different, 77 when the Unihan files are missing.
"""

import argparse
import bz2
import collections
import difflib
import os
import re
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, os.pardir, "dictionary", "chartable.txt")

READING_FIELDS = ("kTGHZ2013", "kXHC1983", "kMandarin", "kHanyuPinyin")
FIELDS = set(READING_FIELDS) | {"kHanyuPinlu", "kTotalStrokes", "kRSUnicode",
                                 "kTraditionalVariant"}


# Toneless Mandarin syllables, from tools/syllables.txt (the table's tests
# read the same list).
def read_syllables(path=os.path.join(HERE, "syllables.txt")):
    syllables = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            syllables.update(line.split("#", 1)[0].split())
    return syllables


SYLLABLES = read_syllables()

TONE_MARKS = "\u0304\u0301\u030c\u0300"  # macron, acute, caron, grave

# Stand-ins some Unihan releases use for pinyin letters.
LETTER_FIXES = {"\u0251": "a", "\u0261": "g", "v": "ü"}

BLOCKS = [
    ("URO", 0x4E00, 0x9FFF), ("Ext A", 0x3400, 0x4DBF),
    ("Ext B", 0x20000, 0x2A6DF), ("Ext C", 0x2A700, 0x2B73F),
    ("Ext D", 0x2B740, 0x2B81F), ("Ext E", 0x2B820, 0x2CEAF),
    ("Ext F", 0x2CEB0, 0x2EBEF), ("Ext G", 0x30000, 0x3134F),
    ("Ext H", 0x31350, 0x323AF),
    ("compat", 0xF900, 0xFAFF), ("compat supplement", 0x2F800, 0x2FA1F),
]


def is_compat_block(cp):
    return 0xF900 <= cp <= 0xFAFF or 0x2F800 <= cp <= 0x2FA1F


def unihan_files(directory):
    """Unihan_*.txt files, preferring the .bz2 form; fields move between
    files across releases, so read them all."""
    names = {}
    for name in sorted(os.listdir(directory)):
        m = re.fullmatch(r"(Unihan_\w+)\.txt(\.bz2)?", name)
        if m and (m.group(2) or m.group(1) not in names):
            names[m.group(1)] = os.path.join(directory, name)
    return [names[k] for k in sorted(names)]


def load_unihan(directory):
    data = collections.defaultdict(dict)
    for path in unihan_files(directory):
        opener = bz2.open if path.endswith(".bz2") else open
        with opener(path, "rt", encoding="utf-8") as f:
            for line in f:
                if not line.startswith("U+"):
                    continue
                cp, field, value = line.rstrip("\n").split("\t", 2)
                if field in FIELDS:
                    data[field][int(cp[2:], 16)] = value
    return data


def syllables(field, value):
    """The readings of one field value, location numbers dropped."""
    if field == "kMandarin":
        return value.split()
    if field == "kHanyuPinlu":
        return [re.sub(r"\(\d+\)$", "", item) for item in value.split()]
    # kTGHZ2013, kXHC1983: "loc,loc:reading"; kHanyuPinyin: "loc:r,r,r"
    out = []
    for item in value.split():
        out.extend(item.split(":", 1)[1].split(","))
    return out


def tone_letter(base):
    """Index in the decomposed toneless syllable of the letter that carries
    the tone mark: a or e, else the o of ou, else the last vowel, else the
    m or n of syllabic nasals."""
    for vowel in "ae":
        if vowel in base:
            return base.index(vowel)
    if "ou" in base:
        return base.index("o")
    vowels = [i for i, c in enumerate(base) if c in "iou"]
    if vowels:
        return vowels[-1]
    return next(i for i, c in enumerate(base) if c in "mn")


def pinlu_counts(value):
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"(\S+)\((\d+)\)", value)}


class Normaliser:
    def __init__(self):
        self.fixed = collections.Counter()
        self.dropped = collections.Counter()

    @staticmethod
    def clean(reading):
        """NFC lower-case pinyin, or None when it is not a Mandarin syllable
        with at most one tone mark, on the letter pinyin puts it on."""
        r = "".join(LETTER_FIXES.get(c, c) for c in reading.lower())
        r = unicodedata.normalize("NFC", r)
        base, marks, letter = "", [], -1
        for c in unicodedata.normalize("NFD", r):
            if c in TONE_MARKS:
                marks.append(letter)
            else:
                letter = len(base) if not unicodedata.combining(c) else letter
                base += c
        if unicodedata.normalize("NFC", base) not in SYLLABLES:
            return None
        return r if marks in ([], [tone_letter(base)]) else None

    def __call__(self, reading, cp):
        """clean(), noting on the way what was changed or dropped."""
        r = self.clean(reading)
        if r is None:
            self.dropped[f"{reading} (U+{cp:04X} {chr(cp)})"] += 1
        elif r != unicodedata.normalize("NFC", reading):
            self.fixed[f"{reading} -> {r}"] += 1
        return r


def variants(cp, data):
    return [int(v[2:], 16) for v in data["kTraditionalVariant"].get(cp, "").split()]


# Current readings the 2013 table leaves out, in names of people and places
# and in terms, that the word data shows. Each must pass confirmed_xhc();
# literary readings (衣 yì, 王 wàng) and readings the standard moved to
# another character (了 liào to 瞭) stay out.
ADDED_READINGS = {
    "晟": ["shèng"], "镐": ["hào"], "陂": ["bēi", "pō"], "姥": ["mǔ"],
    "桔": ["jú"], "隽": ["jùn"], "裨": ["pí"], "苕": ["tiáo"], "崴": ["wēi"],
    "酢": ["cù"], "氓": ["méng"], "漯": ["tà"], "杓": ["sháo"], "吒": ["zhà"],
    "镝": ["dí"], "抡": ["lún"], "侗": ["tóng"],
}


# Readings of names, places, transliterations and terms that the 2013 table
# leaves out, put after a row's other readings (the word data and the
# context model know readings by their place in the row). The rule: Unihan
# lists the reading in kXHC1983 (Xiandai Hanyu Cidian), in kHanyuPinyin
# (Hanyu Da Zidian, for the character or its traditional form) or both, as
# the fields named here say, and
#   * the labelled polyphone sentences call for it, or
#   * it is a name, place, transliteration or current-term reading of a
#     character outside everyday text.
# Every reading added shows in the all-readings output, so literary readings
# of common characters stay out (将 qiāng, 属 zhǔ, 委 wēi, 乘 shèng, 唯 wěi,
# 渐 jiān, 般 bō), as do readings that kHanyuPinlu counts above the one
# modern text wants (甚 shén, 呵 ā, 喔 ō) and neutral tones (子 zi, 边 bian):
# the light-tone rules write those. So do readings that one labelled
# sentence would make the context model give every use of a character with
# no word data to outweigh it (芍 què: 芍药 sháo; 浜 bīn: 沙家浜 bāng;
# 貉 mò: 貉子 háo).
APPENDED_READINGS = {
    # character: [(reading, "X" kXHC1983 / "H" kHanyuPinyin / "XH" both)]
    "忒": [("tè", "XH")],     # 忒 'too' (colloquial); transliterations
    "町": [("tǐng", "XH")],   # 'field path'; Japanese place names
    "铣": [("xiǎn", "XH")],   # 铣铁 'cast iron'
    "哩": [("lǐ", "XH")],     # the old word for a mile
    "僮": [("zhuàng", "XH")],  # the old name of the Zhuang people
    "嬛": [("huán", "XH")],   # 嫏嬛, names
    "衰": [("cuī", "XH")],    # 等衰; 鬓毛衰 in the school poem
    "粥": [("yù", "XH")],     # 荤粥, an ancient people
    "阏": [("è", "XH")],      # 'block'
    "轧": [("gá", "XH")],     # 轧朋友 'make friends'
    "繇": [("yáo", "XH")],    # 'corvée'; 皋繇
    "沤": [("ōu", "XH")],     # 浮沤 'bubble'
    "呗": [("bài", "XH")],    # 梵呗, Buddhist chant
    "訾": [("zī", "XH")],     # a surname; 不訾
    "埏": [("yán", "H")],     # 八埏 'the far bounds'
    "咥": [("dié", "H")],     # 'bite'
    "蕃": [("fán", "XH"), ("fān", "XH")],  # 蕃衍; 蕃茄
    "贲": [("bì", "XH")],     # 贲临 'honour with a visit'
    "朴": [("pō", "XH")],     # 朴刀, a broadsword
    "汤": [("shāng", "XH")],  # 浩浩汤汤
    "稽": [("qǐ", "XH")],     # 稽首 'kowtow'
    "坻": [("chí", "XH")],    # 'islet', in the school poem 蒹葭
    "嘲": [("zhāo", "XH")],   # 嘲哳 in 琵琶行
    "亹": [("mén", "XH")],    # 亹源, the old name of 门源
}


def appended_readings(cp, data):
    """The APPENDED_READINGS of cp, each checked against the fields named."""
    hydzd = set(syllables("kHanyuPinyin", data["kHanyuPinyin"].get(cp, "")))
    for v in variants(cp, data):
        hydzd |= set(syllables("kHanyuPinyin", data["kHanyuPinyin"].get(v, "")))
    xhc = set(syllables("kXHC1983", data["kXHC1983"].get(cp, "")))
    out = []
    for r, fields in APPENDED_READINGS.get(chr(cp), []):
        found = ("X" if r in xhc else "") + ("H" if r in hydzd else "")
        if found != fields:
            raise SystemExit(f"{chr(cp)} {r}: Unihan gives it in "
                             f"{found or 'no field'}, the list says {fields}")
        out.append(r)
    return out


def added_readings(cp, data):
    """The ADDED_READINGS of cp, each checked against Unihan."""
    wanted = ADDED_READINGS.get(chr(cp), [])
    confirmed = confirmed_xhc(cp, data)
    for r in wanted:
        if r not in confirmed:
            raise SystemExit(f"{chr(cp)} {r}: not confirmed by Unihan")
    return wanted


def confirmed_xhc(cp, data):
    """kXHC1983 readings the 2013 table leaves out that Hanyu Da Zidian
    (kHanyuPinyin) confirms for the character or its traditional form,
    and that the 2013 table does not give to that other form instead (了
    liào went to 瞭)."""
    tghz = set(syllables("kTGHZ2013", data["kTGHZ2013"][cp]))
    hydzd = set(syllables("kHanyuPinyin", data["kHanyuPinyin"].get(cp, "")))
    elsewhere = set()
    for v in variants(cp, data):
        if v == cp:
            continue
        hydzd |= set(syllables("kHanyuPinyin", data["kHanyuPinyin"].get(v, "")))
        elsewhere |= set(syllables("kTGHZ2013", data["kTGHZ2013"].get(v, "")))
    return [r for r in syllables("kXHC1983", data["kXHC1983"].get(cp, ""))
            if r not in tghz and r in hydzd and r not in elsewhere]


def readings_of(cp, data, norm):
    if cp in data["kTGHZ2013"]:
        raw = syllables("kTGHZ2013", data["kTGHZ2013"][cp])
        raw += added_readings(cp, data)
    elif cp in data["kXHC1983"]:
        raw = syllables("kXHC1983", data["kXHC1983"][cp])
    else:
        raw = syllables("kMandarin", data["kMandarin"].get(cp, ""))
        raw += syllables("kHanyuPinyin", data["kHanyuPinyin"].get(cp, ""))
    found = []
    for r in dict.fromkeys(raw):
        r = norm(r, cp)
        if r and r not in found:
            found.append(r)
    if not found:
        return []
    mandarin = syllables("kMandarin", data["kMandarin"].get(cp, ""))
    first = norm.clean(mandarin[0]) if mandarin else None
    counts = pinlu_counts(data["kHanyuPinlu"].get(cp, ""))
    # sorted() is stable: uncounted readings keep source order.
    rest = sorted((r for r in found if r != first),
                  key=lambda r: -counts.get(r, -1))
    out = ([first] if first in found else []) + rest
    if cp in data["kTGHZ2013"]:
        for r in appended_readings(cp, data):
            r = norm(r, cp)
            if r in out:
                raise SystemExit(f"{chr(cp)} {r}: already in the table")
            out.append(r)
    return out


def rs_key(value):
    """(radical, apostrophes, residual) of the first kRSUnicode value."""
    m = re.fullmatch(r"(\d+)('*)\.(-?\d+)", value.split()[0])
    return int(m.group(1)), len(m.group(2)), int(m.group(3))


def build(data, norm):
    rows = {}  # code point -> (readings, strokes)
    radical_strokes = {}
    for cp in sorted(data["kRSUnicode"]):
        rad, apos, residual = rs_key(data["kRSUnicode"][cp])
        if residual == 0 and cp in data["kTotalStrokes"]:
            radical_strokes.setdefault((rad, apos), int(
                data["kTotalStrokes"][cp].split()[0]))

    def strokes(cp):
        if cp in data["kTotalStrokes"]:
            return int(data["kTotalStrokes"][cp].split()[0])
        rad, apos, residual = rs_key(data["kRSUnicode"][cp])
        return max(1, radical_strokes.get((rad, apos), 1) + residual)

    with_reading = set()
    for field in READING_FIELDS:
        with_reading.update(data[field])
    for cp in sorted(with_reading):
        if is_compat_block(cp) and unicodedata.decomposition(chr(cp)):
            continue  # takes its counterpart's readings below
        readings = readings_of(cp, data, norm)
        if readings:
            rows[cp] = (readings, strokes(cp))

    counterpart = {}
    for cp in [*range(0xF900, 0xFB00), *range(0x2F800, 0x2FA20)]:
        decomposition = unicodedata.decomposition(chr(cp))
        if decomposition and int(decomposition, 16) in rows:
            target = counterpart[cp] = int(decomposition, 16)
            own = cp in data["kTotalStrokes"]
            rows[cp] = (rows[target][0], strokes(cp) if own else rows[target][1])

    def order(cp):
        rs = data["kRSUnicode"].get(cp) or data["kRSUnicode"][counterpart[cp]]
        return rs_key(rs) + (cp,)

    lines = []
    for cp in sorted(rows, key=order):
        readings, n = rows[cp]
        lines.append(f'"{chr(cp)}"\t{n}\t"{",".join(readings)}"\n')
    return rows, "".join(lines)


def summary(rows, norm):
    out = sys.stderr
    for what, counter in (("normalised", norm.fixed), ("dropped", norm.dropped)):
        if counter:
            print(f"{what} {sum(counter.values())} reading(s):", file=out)
            for k in sorted(counter):
                print(f"  {k}" + (f" x{counter[k]}" if counter[k] > 1 else ""),
                      file=out)
    blocks = collections.Counter()
    for cp in rows:
        blocks[next(n for n, lo, hi in BLOCKS if lo <= cp <= hi)] += 1
    polyphones = sum(len(r) > 1 for r, _ in rows.values())
    print(f"{len(rows)} rows, {polyphones} with several readings; " +
          ", ".join(f"{n} {blocks[n]}" for n, _, _ in BLOCKS), file=out)


def check(text, path):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            current = f.read()
    except FileNotFoundError:
        current = ""
    if current == text:
        return 0
    old, new = current.splitlines(), text.splitlines()
    diff = [d for d in difflib.unified_diff(old, new, path, "generated",
                                             lineterm="", n=0)
            if d[:1] in "+-" and d[:3] not in ("+++", "---")]
    print(f"{path} differs from the generated table: "
          f"{sum(d[0] == '-' for d in diff)} row(s) only in the file, "
          f"{sum(d[0] == '+' for d in diff)} only generated", file=sys.stderr)
    for d in diff[:10]:
        print("  " + d, file=sys.stderr)
    return 1


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--unihan", default="/usr/share/unicode",
                    help="directory of Unihan_*.txt[.bz2]")
    ap.add_argument("--output", default=os.path.normpath(DEFAULT_OUTPUT))
    ap.add_argument("--check", action="store_true",
                    help="compare with --output instead of writing it")
    args = ap.parse_args()

    if not os.path.isdir(args.unihan) or not any(
            os.path.basename(p).startswith("Unihan_Readings.")
            for p in unihan_files(args.unihan)):
        print(f"Unihan files not found in {args.unihan}", file=sys.stderr)
        return 77

    norm = Normaliser()
    rows, text = build(load_unihan(args.unihan), norm)
    if args.check:
        return check(text, args.output)
    summary(rows, norm)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
