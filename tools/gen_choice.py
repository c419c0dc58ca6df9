#!/usr/bin/python3
"""Write choice/data/, the data the reading chooser carries, as text.

Sources (see THIRD_PARTY.md):
  * dictionary/chartable.txt: which characters are polyphones, and their
    readings in table order (the choice is an index into them);
  * phrase-pinyin-data pinyin.txt: readings of words;
  * jieba's dict.txt: word counts, for segmenting a line into words;
  * Unihan kHanyuPinlu: reading counts, the per-character default;
  * the CPP polyphone sentences (dev.sent, dev.lb; Park & Lee 2020): the
    labelled sentences the context model is trained on;
  * tools/data/sentences.txt: labelled sentences of our own, more training
    for the model (never held out by --cv: the CPP ones measure);
  * tools/data/names.txt: readings of proper names and fixed terms of our
    own (廊坊 fáng, 伯罗奔尼撒 bēn), and tools/data/word_readings.txt: our
    corrections to phrase-pinyin-data's readings of words; both taken over
    that data.

What it writes, sorted, one record per line (each file's header says
what its fields are); the build turns them into the chooser's arrays and
lays out its hash tables (tools/ChoiceTables.cpp, choice/ChoiceHash.h):
  * words.txt: the words a line is cut into, each with a cost (-log of the
    word's probability, in steps of 1/COST_SCALE) and the reading it gives
    each polyphone it holds;
  * polyphones.txt: per polyphone, its default reading alone and inside a
    word, and whether its default is usual enough (kHanyuPinlu) that the
    window need not point the user to it;
  * surnames.txt: the readings the rule after 姓 gives;
  * model.txt: the context model, an averaged perceptron ranking a
    character's readings by its neighbours (one either side, alone and
    together), what the word it sits in says, and a few features shared by
    all characters;
  * settings.txt: the segmentation's settings the data was made for.

Everything is deterministic: sorted inputs, a fixed seed, integer costs.
The segmentation and the features here are the ones choice/ReadingChooser.cpp
computes; change both together. The grammar rules live in the chooser
only: --cv asks the built choice_rules program what they say.

Usage: gen_choice.py [--jieba PATH] [--data DIR] [--unihan DIR]
                     [--output DIR] [--check] [--cv K] [--rules PROGRAM]
                     [--without-own] [--tone-table]
--check compares with the files instead of writing them (exit 0 equal, 1
different, 77 sources missing). --cv K prints K-fold cross-validated
accuracy on the labelled sentences and writes nothing. --tone-table prints
the tone marks it reads, which a test compares with the C++ ones.
"""

import argparse
import bz2
import collections
import math
import os
import random
import re
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir))
DEFAULT_OUTPUT = os.path.join(ROOT, "choice", "data")
TABLE = os.path.join(ROOT, "dictionary", "chartable.txt")
OWN_SENTENCES = os.path.join(HERE, "data", "sentences.txt")
# Later lists win: our corrections over the names.
WORD_READINGS = [os.path.join(HERE, "data", "names.txt"),
                 os.path.join(HERE, "data", "word_readings.txt")]

MAX_WORD = 8        # longest word looked up, in code units
SPAN = 4            # segmentation window: this many units either side
COST_SCALE = 8      # cost steps per nat
COMMON = 1000       # least count of a word kept without a reading
EPOCHS = 12
SEED = 20201025
NO_READING = 0xF    # nibble: the word does not say
IN_WORD = 0xE       # a longer word that does not say (never stored)

# A breve stands for the third tone as a caron does.
TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0306": 3, "\u0300": 4}


def canon(reading):
    """Toneless letters + tone digit (5 = neutral): 'hǎo' -> 'hao3'."""
    tone, base = 5, ""
    for c in unicodedata.normalize("NFD", reading.strip().lower()):
        if c in TONE_MARKS:
            tone = TONE_MARKS[c]
        elif c == "\u0308":  # ü
            base = base[:-1] + "v" if base.endswith("u") else base
        else:
            base += {"\u0251": "a", "\u0261": "g"}.get(c, c)
    return base + str(tone)


def tone_table():
    """The tone marks canon() reads, in the form tests/pinyin/PrintToneTable
    prints the C++ ones (a test compares them): every precomposed letter of
    a pinyin base and one mark, and every combining mark after an a, with
    its toneless base and tone."""
    lines = set()
    for mark in map(chr, range(0x300, 0x370)):
        if unicodedata.normalize("NFD", mark) != mark:
            continue  # U+0340 and the like: readings are in NFC
        for base in "aeiouüêmnAEIOUÜÊMN":
            letter = unicodedata.normalize("NFC", base + mark)
            reading = canon(letter)
            if len(letter) == 1 and reading[-1] in "1234":
                toneless = unicodedata.normalize("NFC", reading[:-1])
                lines.add(f"U+{ord(letter):04X}\t{toneless}\t{reading[-1]}")
        if canon("a" + mark)[-1] in "1234":
            lines.add(f"U+{ord(mark):04X}\t\t{canon('a' + mark)[-1]}")
    return sorted(lines)


def canon_label(label):
    """A CC-CEDICT style label ('lu:4', 'le5') in canon() form."""
    label = label.strip().lower().replace("u:", "v")
    return label if label[-1:].isdigit() else label + "5"


def is_han(cp):
    return 0x3400 <= cp <= 0x9FFF or 0xF900 <= cp <= 0xFAFF


# --- sources -----------------------------------------------------------------

def load_table(path):
    """char -> list of canon readings, and char -> the readings as written,
    for every one-character row."""
    table, marked = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, readings = line.rstrip("\n").split("\t")
            key, readings = key.strip('"'), readings.strip('"').split(",")
            if len(key) == 1:
                table[key] = [canon(r) for r in readings]
                marked[key] = readings
    return table, marked


def load_jieba(path):
    counts = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[1].isdigit():
                counts[parts[0]] = int(parts[1])
    return counts


def citation(word, syllables):
    """Undo the tone change of 一 and 不 the data writes in some words."""
    out = []
    for ch, s in zip(word, syllables):
        if ch == "一" and s in ("yi2", "yi4"):
            s = "yi1"
        elif ch == "不" and s == "bu2":
            s = "bu4"
        out.append(s)
    return out


def load_phrases(path):
    """word -> list of canon syllable lists (one per line of the word)."""
    words = collections.defaultdict(list)
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if ":" not in line:
                continue
            word, pinyin = (p.strip() for p in line.split(":", 1))
            syl = [canon(s) for s in pinyin.split()]
            if len(syl) != len(word):
                continue
            syl = citation(word, syl)
            if syl not in words[word]:
                words[word].append(syl)
    return words


def load_pinlu(directory):
    counts = {}
    for name in sorted(os.listdir(directory)):
        if not name.startswith("Unihan_Readings.txt"):
            continue
        path = os.path.join(directory, name)
        opener = bz2.open if name.endswith(".bz2") else open
        with opener(path, "rt", encoding="utf-8") as f:
            for line in f:
                if "\tkHanyuPinlu\t" in line:
                    cp, _, value = line.rstrip("\n").split("\t")
                    counts[chr(int(cp[2:], 16))] = {
                        canon(m.group(1)): int(m.group(2))
                        for m in re.finditer(r"(\S+)\((\d+)\)", value)}
        break
    return counts


def load_cpp(directory):
    with open(os.path.join(directory, "dev.sent"), encoding="utf-8") as f:
        sents = [l.rstrip("\n") for l in f]
    with open(os.path.join(directory, "dev.lb"), encoding="utf-8") as f:
        labels = [l.strip() for l in f]
    out = []
    for s, lb in zip(sents, labels):
        i = s.index("\u2581")
        text = s.replace("\u2581", "")
        out.append((text, i, canon_label(lb)))
    return out


def own_lines(path):
    """(line number, tab-separated fields) of a list of our own, comments
    and blank lines left out."""
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.strip() and not line.startswith("#"):
                yield n, line.split("\t")


def load_own_sentences(path, table):
    """Our labelled sentences, as load_cpp gives the CPP ones: LABEL<TAB>
    SENTENCE, the labelled character between two U+2581 marks."""
    out = []
    for n, f in own_lines(path):
        text = f[-1]
        i = text.find("\u2581")
        label = canon_label(f[0])
        if (len(f) != 2 or text.count("\u2581") != 2 or text[i + 2:i + 3] != "\u2581"
                or label not in table.get(text[i + 1], [])):
            raise SystemExit(f"{path}:{n}: expected a reading of the table, a tab "
                             "and a sentence with one character between two \u2581")
        out.append((text.replace("\u2581", ""), i, label))
    return out


def apply_word_readings(path, phrases):
    """Takes our readings of words (WORD<TAB>syllables) over the word data's."""
    for n, f in own_lines(path):
        syl = [canon(s) for s in f[1].split()] if len(f) == 2 else []
        if len(syl) != len(f[0]):
            raise SystemExit(f"{path}:{n}: expected a word, a tab and one "
                             "syllable for each of its characters")
        phrases[f[0]] = [citation(f[0], syl)]


# --- the word table ----------------------------------------------------------

class Lexicon:
    def __init__(self, poly, counts, phrases):
        self.poly = poly
        total = sum(counts.values())
        self.log_total = math.log(total)
        self.words = {}  # word -> (cost, packed readings)
        # Words with readings, single characters for their counts, common
        # words holding a polyphone (in a word that has no reading listed, a
        # polyphone takes its usual reading: 得分, 获得), and words ending
        # in 一, which keep it in the first tone (统一, 唯一). Other words
        # change the segmentation around polyphones too little to pay for
        # their room.
        singles = (w for w in counts if len(w) == 1 or
                   (w.endswith("一") and counts[w] >= 3) or
                   (counts[w] >= COMMON and any(c in poly for c in w)))
        for w in sorted(set(phrases) | set(singles)):
            if not 1 <= len(w) <= MAX_WORD or not all(is_han(ord(c)) for c in w):
                continue
            n = counts.get(w, 0)
            cost = self.cost(n if n > 0 else 2)
            self.words[w] = (cost, self.pack(w, phrases.get(w, [])))
        self.unknown_cost = self.cost(1)
        # A word with readings that jieba does not count (很累, 还得) would
        # lose to its characters taken one by one, and its reading with it:
        # it costs a step less than they do together, so it wins over them
        # but not over words jieba counts.
        for w, (cost, packed) in list(self.words.items()):
            if len(w) > 1 and counts.get(w, 0) == 0 and w in phrases:
                apart = sum(self.words[ch][0] if ch in self.words
                            else self.unknown_cost for ch in w)
                self.words[w] = (min(cost, max(0, apart - 1)), packed)

    def cost(self, n):
        return min(0xFFFE, int(round(COST_SCALE * (self.log_total - math.log(n)))))

    def pack(self, w, readings):
        packed = 0
        for i, ch in enumerate(w):
            nib = NO_READING
            if ch in self.poly:
                seen = {r[i] for r in readings}
                if len(seen) == 1:
                    s = seen.pop()
                    if s in self.poly[ch]:
                        nib = self.poly[ch].index(s)
            packed |= nib << (4 * i)
        return packed

    def segment_word(self, text, p):
        """(start, end) of the word the segmentation puts text[p] in."""
        lo, hi = p, p + 1
        while lo > 0 and p - lo < SPAN and is_han(ord(text[lo - 1])):
            lo -= 1
        while hi < len(text) and hi - p <= SPAN and is_han(ord(text[hi])):
            hi += 1
        n = hi - lo
        inf = 1 << 30
        best = [inf] * (n + 1)
        back = [0] * (n + 1)
        best[0] = 0
        for i in range(n):
            if best[i] == inf:
                continue
            for j in range(i + 1, min(n, i + MAX_WORD) + 1):
                w = text[lo + i:lo + j]
                e = self.words.get(w)
                if e is None:
                    if j == i + 1:
                        c = self.unknown_cost
                    elif w not in self.prefixes:
                        break
                    else:
                        continue
                else:
                    c = e[0]
                if best[i] + c < best[j]:
                    best[j] = best[i] + c
                    back[j] = i
        j = n
        while True:
            i = back[j]
            if lo + i <= p < lo + j:
                return lo + i, lo + j
            j = i

    def build_prefixes(self):
        self.prefixes = set()
        for w in self.words:
            for k in range(2, len(w)):
                self.prefixes.add(w[:k])


# --- features ----------------------------------------------------------------

EDGE = 0x110000  # stands for "beyond the line"


def context(text, p):
    def at(i):
        return ord(text[i]) if 0 <= i < len(text) else EDGE
    return at(p - 2), at(p - 1), at(p + 1), at(p + 2)


def key(c, kind, *rest):
    """A feature: the character, the kind of context, the context itself.
    The chooser knows it by a hash of these numbers (choice/ChoiceHash.h)."""
    return (c, kind) + rest


def features(text, p):
    """Keys of the context features of text[p] (per-character weights).
    The second neighbours either side (prev2, next2) are left out: on the
    labelled sentences they won nothing over the one-aside features, and a
    third of the weights and two lookups per polyphone went with them."""
    c = ord(text[p])
    _, l1, r1, _ = context(text, p)
    return [key(c, 0), key(c, 1, l1), key(c, 2, r1), key(c, 5, l1, r1)]


# Global features, one weight each, counted for a candidate reading when:
G_WORD = 0        # the word says this reading
G_DEFAULT = 1     # this is the character's default
G_FIRST = 2       # this is the table's first reading
G_DEFAULT_IN_WORD = 3  # the default, inside a longer word that does not say
GLOBALS = 4


class Model:
    @staticmethod
    def candidate_globals(k, said, default):
        g = []
        if said == k:
            g.append(G_WORD)
        if said == IN_WORD and default >> 4 == k:
            g.append(G_DEFAULT_IN_WORD)
        if default & 0xF == k:
            g.append(G_DEFAULT)
        if k == 0:
            g.append(G_FIRST)
        return g


def example(lex, defaults, text, p):
    ch = text[p]
    span = lex.segment_word(text, p)
    said = NO_READING
    entry = lex.words.get(text[span[0]:span[1]])
    if entry is not None:
        said = (entry[1] >> (4 * (p - span[0]))) & 0xF
    if said == NO_READING and span[1] - span[0] > 1:
        said = IN_WORD
    keys = features(text, p)
    if said < IN_WORD:
        keys.append(key(ord(ch), 9, said))
    elif said == IN_WORD:
        keys.append(key(ord(ch), 10))
    return keys, said, defaults[ch]


class Perceptron:
    """Averaged perceptron ranking a character's readings."""

    def __init__(self):
        self.w, self.total, self.stamp = {}, {}, {}
        self.g = [0] * GLOBALS
        self.g_total = [0] * GLOBALS
        self.g_stamp = [0] * GLOBALS
        self.t = 0

    def score(self, keys, said, default, k, w=None, g=None):
        w = self.w if w is None else w
        g = self.g if g is None else g
        s = sum(w.get((key, k), 0) for key in keys)
        for gi in Model.candidate_globals(k, said, default):
            s += g[gi]
        return s

    def predict(self, keys, said, default, n, w=None, g=None):
        best, best_k = None, 0
        for k in range(n):
            s = self.score(keys, said, default, k, w, g)
            if best is None or s > best:
                best, best_k = s, k
        return best_k

    def decide(self, keys, said, default, n, w, g, has):
        """As the chooser decides with the trained weights w, g: a character
        without weights of its own (not in has) takes its word's reading,
        else its default (inside a word, the one its words take)."""
        if keys[0][0] not in has:
            if said < n:
                return said
            return default >> 4 if said == IN_WORD else default & 0xF
        return self.predict(keys, said, default, n, w, g)

    def _add(self, key, delta):
        self.total[key] = self.total.get(key, 0) + (self.t - self.stamp.get(key, 0)) * self.w.get(key, 0)
        self.stamp[key] = self.t
        self.w[key] = self.w.get(key, 0) + delta

    def _gadd(self, gi, delta):
        self.g_total[gi] += (self.t - self.g_stamp[gi]) * self.g[gi]
        self.g_stamp[gi] = self.t
        self.g[gi] += delta

    def train(self, data, epochs, rng):
        data = [d for d in data if d[4] is not None]
        for _ in range(epochs):
            rng.shuffle(data)
            for keys, said, default, n, gold, _ in data:
                self.t += 1
                guess = self.predict(keys, said, default, n)
                if guess == gold:
                    continue
                for key in keys:
                    self._add((key, gold), 1)
                    self._add((key, guess), -1)
                for gi in Model.candidate_globals(gold, said, default):
                    self._gadd(gi, 1)
                for gi in Model.candidate_globals(guess, said, default):
                    self._gadd(gi, -1)
        # average
        avg = {}
        for key, v in self.w.items():
            tot = self.total.get(key, 0) + (self.t - self.stamp.get(key, 0)) * v
            avg[key] = tot / self.t
        gavg = [(self.g_total[i] + (self.t - self.g_stamp[i]) * self.g[i]) / self.t
                for i in range(GLOBALS)]
        return avg, gavg


def quantise(avg, gavg):
    top = max([abs(v) for v in avg.values()] + [abs(v) for v in gavg] + [1e-9])
    scale = 32000 / top
    q = {k: int(round(v * scale)) for k, v in avg.items()}
    q = {k: v for k, v in q.items() if v != 0}
    return q, [int(round(v * scale)) for v in gavg]


# --- rules ----------------------------------------------------------------------
# Where grammar decides and the labelled sentences (mostly encyclopaedia
# text) say little, rules in choice/ReadingChooser.cpp give a polyphone
# that no word covers its reading, over the model. They are written only
# there: the cross-validation asks the built choice_rules program.

# After 姓 ("surnamed"), the reading a character takes as a surname;
# written to the data for the chooser's rule.
SURNAME = {"曾": "zeng1", "单": "shan4", "解": "xie4", "查": "zha1",
           "区": "ou1", "仇": "qiu2", "朴": "piao2", "盖": "ge3",
           "缪": "miao4", "种": "chong2", "翟": "zhai2", "覃": "qin2",
           "召": "shao4", "折": "she2", "秘": "bi4", "员": "yun4",
           "华": "hua4", "任": "ren2", "纪": "ji3", "宁": "ning4",
           "繁": "po2", "句": "gou1", "过": "guo1", "薄": "bo2"}

DEFAULT_RULES = os.path.join(ROOT, "build", "bench", "choice", "choice_rules")


def rule_answers(program, cpp):
    """Per labelled sentence, (what the context settles over any word, what
    the rules give where no word does): indices of the polyphone's readings,
    or None."""
    if not os.access(program, os.X_OK):
        raise SystemExit(f"{program} not found: build it (cmake --build build "
                         "--target choice_rules) or name it with --rules")
    lines = "".join(f"{p}\t{text}\n" for text, p, _ in cpp)
    done = subprocess.run([program], input=lines.encode("utf-8"),
                          capture_output=True, check=True)
    answers = [tuple(int(a) if int(a) >= 0 else None for a in line.split("\t"))
               for line in done.stdout.decode("ascii").splitlines()]
    assert len(answers) == len(cpp) and all(len(a) == 2 for a in answers)
    return answers


# --- putting it together -------------------------------------------------------

def defaults_of(poly, pinlu, lex, counts, phrases):
    """Each polyphone's default reading: the most frequent by kHanyuPinlu;
    without counts there, the one its words read it most, weighted by the
    words' frequency; else the table's first. In the high nibble, its
    default inside a word that has no reading listed: the one its words
    read it most (觉得 de, but 获得, 取得 dé), else the default."""
    word_votes = collections.defaultdict(collections.Counter)
    for w, readings in phrases.items():
        if len(readings) != 1:
            continue
        n = counts.get(w, 1)
        for ch, s in zip(w, readings[0]):
            if ch in poly and s in poly[ch]:
                word_votes[ch][poly[ch].index(s)] += n
    out = {}
    for ch, readings in poly.items():
        pc = pinlu.get(ch, {})
        scored = [(pc.get(r, 0), -k) for k, r in enumerate(readings)]
        voted = (max(sorted(word_votes[ch].items()), key=lambda kv: kv[1])[0]
                 if word_votes[ch] else None)
        if max(scored)[0] > 0:
            alone = -max(scored)[1]
        elif voted is not None:
            alone = voted
        else:
            alone = 0
        out[ch] = alone | (alone if voted is None else voted) << 4
    return out


USUAL_SHARE = 0.95   # of the counted readings among the table's
USUAL_COUNT = 100    # counted readings at least: fewer say too little


def usual_of(poly, pinlu, defaults):
    """Per polyphone, 1 when its default alone is the reading kHanyuPinlu
    counts at least USUAL_SHARE of the time among the table's readings
    (的 de, 和 hé, 中 zhōng), else 0: a choice the default alone made is
    then no reason to ask the user."""
    out = {}
    for ch, readings in poly.items():
        pc = pinlu.get(ch, {})
        total = sum(pc.get(r, 0) for r in readings)
        default = readings[defaults[ch] & 0xF]
        out[ch] = int(total >= USUAL_COUNT and
                      pc.get(default, 0) >= USUAL_SHARE * total)
    return out


def prepare(lex, defaults, poly, cpp, ruled=None):
    """One example per labelled polyphone; the last field is the rules'
    answer where the chooser would follow it: what the context settles over
    any word, else what the rules give where no word gives a reading."""
    data = []
    for i, (text, p, label) in enumerate(cpp):
        ch = text[p]
        if ch not in poly:
            continue
        readings = poly[ch]
        gold = readings.index(label) if label in readings else None
        keys, said, default = example(lex, defaults, text, p)
        r = None
        if ruled:
            settled, rule = ruled[i]
            r = settled if settled is not None else (
                rule if said == NO_READING else None)
        data.append((keys, said, default, len(readings), gold, r))
    return data


def accuracy(predict, data, total, single=0):
    right = single + sum(1 for d in data if d[4] is not None and predict(d) == d[4])
    return right / total


# --- output: the committed text ---------------------------------------------
# Sorted, one record per line, TAB between fields, "#" starting a comment
# line. The build turns these files into the chooser's arrays (its hash
# tables laid out there, by tools/ChoiceTables.cpp); a change to a source
# shows as a change to the records it touches.

GENERATED = ("Generated by tools/gen_choice.py; do not edit by hand: change "
             "the generator\nor its sources and run it again.")

# The kinds of context feature, by the number the chooser hashes.
FEATURE_NAMES = {0: "char", 1: "prev", 2: "next", 5: "around", 9: "word",
                 10: "in-word"}
GLOBAL_NAMES = ["word", "default", "first", "default-in-word"]


def token(cp):
    """A context character as written: itself, or U+XXXX where it would not
    show (spaces, controls, format characters), or "edge" beyond the line."""
    if cp == EDGE:
        return "edge"
    if (cp <= 0x20 or 0x7F <= cp <= 0xA0 or cp in (0xAD, 0x1680, 0x180E, 0x3000, 0xFEFF)
            or 0x2000 <= cp <= 0x200F or 0x2028 <= cp <= 0x202F
            or 0x205F <= cp <= 0x206F or 0xD800 <= cp <= 0xF8FF
            or 0xFFF0 <= cp <= 0xFFFF or cp >= 0xE0000):
        return f"U+{cp:04X}"
    return chr(cp)


def text_file(about, rows):
    head = "".join(f"# {l}\n" if l else "#\n"
                   for l in (about + "\n" + GENERATED).split("\n"))
    return head + "".join("\t".join(r) + "\n" for r in rows)


def emit(lex, poly, marked, defaults, usual, q, gq):
    """file name -> contents, for choice/data/."""
    files = {}
    files["settings.txt"] = text_file(
        "Settings the chooser's data was made for: the longest word looked up\n"
        "(code units), the characters either side of a polyphone that are cut\n"
        "into words, and the cost of a character no word covers.",
        [("max-word", str(MAX_WORD)), ("span", str(SPAN)),
         ("unknown-cost", str(lex.unknown_cost))])

    def said(w, packed):
        out = []
        for i, ch in enumerate(w):
            nib = (packed >> (4 * i)) & 0xF
            out.append("-" if nib == NO_READING else marked[ch][nib])
        return " ".join(out)

    files["words.txt"] = text_file(
        "Words that a line is cut into around a polyphone (phrase-pinyin-data's\n"
        "words with readings, jieba's counted words).\n"
        "word, cost (-log of its probability, in steps of 1/%d nat), and for each\n"
        "character the reading the word gives it, or - where it says nothing."
        % COST_SCALE,
        [(w, str(cost), said(w, packed))
         for w, (cost, packed) in sorted(lex.words.items())])

    chars = sorted(poly)
    files["polyphones.txt"] = text_file(
        "Every polyphone of dictionary/chartable.txt: its default reading alone\n"
        "(kHanyuPinlu's most counted), its default inside a word that gives no\n"
        "reading, and \"usual\" where the default alone is the reading the\n"
        "character takes nearly always (no reason to point the user to it).",
        [(c, marked[c][defaults[c] & 0xF], marked[c][defaults[c] >> 4],
          "usual" if usual[c] else "-") for c in chars])

    # The surname rule's readings, as the table writes them.
    for c in SURNAME:
        assert SURNAME[c] in poly.get(c, []), c
    files["surnames.txt"] = text_file(
        "The reading a character takes as a surname, right after 姓.",
        [(c, marked[c][poly[c].index(SURNAME[c])]) for c in sorted(SURNAME)])

    by_key = collections.defaultdict(dict)
    for (k, reading), v in q.items():
        by_key[k][reading] = v
    rows = [("*", GLOBAL_NAMES[i], "-", str(v)) for i, v in enumerate(gq)]
    for k in sorted(by_key):
        c, kind, rest = chr(k[0]), k[1], k[2:]
        if kind == 9:
            ctx = marked[c][rest[0]]
        else:
            ctx = " ".join(token(t) for t in rest) or "-"
        weights = " ".join(f"{marked[c][r]}={v}"
                           for r, v in sorted(by_key[k].items()))
        rows.append((c, FEATURE_NAMES[kind], ctx, weights))
    files["model.txt"] = text_file(
        "The context model, an averaged perceptron trained on the CPP polyphone\n"
        "sentences. First the weights shared by every character, counted for a\n"
        "reading when the word gives it (word), when it is the character's\n"
        "default (default), when it is the table's first (first), and when it\n"
        "is the default inside a word that gives none (default-in-word).\n"
        "Then per polyphone: the character, the feature (char: the character\n"
        "itself; prev, next: one neighbour; around: the one before\n"
        "and the one after; word: the reading its word gives; in-word: inside a\n"
        "word that gives none), its context (\"edge\" beyond the line, U+XXXX a\n"
        "character that would not show), and a weight for each reading.",
        rows)
    return files


def shared_data():
    """The shared data directory beside the checkout (../shared/data), or
    beside the folder of worktrees."""
    for up in (1, 2):
        d = os.path.join(ROOT, *[os.pardir] * up, "shared", "data")
        if os.path.isdir(d):
            return os.path.normpath(d)
    return os.path.normpath(os.path.join(ROOT, os.pardir, "shared", "data"))


def run(args):
    phrases_path = os.path.join(args.data, "phrase-pinyin-data", "pinyin.txt")
    cpp_dir = os.path.join(args.data, "cpp-polyphones")
    needed = [phrases_path, os.path.join(cpp_dir, "dev.sent"), args.jieba]
    if not all(os.path.isfile(p) for p in needed) or not os.path.isdir(args.unihan):
        print("sources not found: " + ", ".join(p for p in needed if not os.path.isfile(p)),
              file=sys.stderr)
        return 77
    table, marked = load_table(TABLE)
    poly = {ch: r for ch, r in table.items() if len(r) > 1}
    counts = load_jieba(args.jieba)
    phrases = load_phrases(phrases_path)
    for path in [] if args.without_own else WORD_READINGS:
        if os.path.isfile(path):
            apply_word_readings(path, phrases)
    pinlu = load_pinlu(args.unihan)
    cpp = load_cpp(cpp_dir)
    own = ([] if args.without_own or not os.path.isfile(OWN_SENTENCES)
           else load_own_sentences(OWN_SENTENCES, table))
    lex = Lexicon(poly, counts, phrases)
    lex.build_prefixes()
    defaults = defaults_of(poly, pinlu, lex, counts, phrases)
    ruled = rule_answers(args.rules, cpp) if args.cv else None
    data = prepare(lex, defaults, poly, cpp, ruled)
    # Our sentences give each reading its contexts, not its share: they
    # teach no character's bias, which the CPP sentences alone set.
    extra = [([k for k in keys if k[1] != 0],) + tuple(rest)
             for keys, *rest in prepare(lex, defaults, poly, own)]
    total = len(cpp)
    if args.cv:
        single = sum(1 for text, p, label in cpp
                     if text[p] not in poly and table.get(text[p], [""])[0] == label)
        report(data, extra, total, single, args.cv)
        return 0
    avg, gavg = Perceptron().train(data + extra, EPOCHS, random.Random(SEED))
    q, gq = quantise(avg, gavg)
    files = emit(lex, poly, marked, defaults, usual_of(poly, pinlu, defaults),
                 q, gq)
    if args.check:
        differ = []
        for name, text in sorted(files.items()):
            try:
                with open(os.path.join(args.output, name), encoding="utf-8",
                          newline="") as f:
                    current = f.read()
            except FileNotFoundError:
                current = ""
            if current != text:
                differ.append(name)
        if differ:
            print(f"{', '.join(differ)} in {args.output} differ from what the "
                  "generator makes", file=sys.stderr)
            return 1
        return 0
    os.makedirs(args.output, exist_ok=True)
    for name, text in sorted(files.items()):
        with open(os.path.join(args.output, name), "w", encoding="utf-8",
                  newline="\n") as f:
            f.write(text)
    print(f"{len(lex.words)} words, {len(q)} weights", file=sys.stderr)
    return 0


def report(data, extra, total, single, k):
    """Scores on the CPP sentences; a fold held out is trained without, the
    other folds and our own sentences (extra) with."""
    print(f"labelled characters with one reading, right: {single}")
    first = accuracy(lambda d: 0, data, total, single)
    dflt = accuracy(lambda d: d[2] & 0xF, data, total, single)
    word = accuracy(lambda d: d[1] if d[1] < d[3] else d[2] & 0xF, data, total, single)
    print(f"labelled: {total}, polyphones of the table: {len(data)}, "
          f"gold among the table's readings: {sum(d[4] is not None for d in data)}")
    print(f"table's first reading: {100 * first:.2f} %")
    print(f"default only: {100 * dflt:.2f} %")
    print(f"word, else default: {100 * word:.2f} %")
    idx = list(range(len(data)))
    random.Random(SEED).shuffle(idx)
    right = ruled = single
    fired = 0
    for f in range(k):
        test = [data[i] for i in idx[f::k]]
        train = [data[i] for j, i in enumerate(idx) if j % k != f] + extra
        avg, gavg = Perceptron().train(train, EPOCHS, random.Random(SEED))
        q, gq = quantise(avg, gavg)
        pc = Perceptron()
        has = {key[0] for key, _ in q}
        for d in test:
            guess = pc.decide(d[0], d[1], d[2], d[3], q, gq, has)
            right += d[4] is not None and guess == d[4]
            fired += d[5] is not None
            guess = d[5] if d[5] is not None else guess
            ruled += d[4] is not None and guess == d[4]
    print(f"model, {k}-fold cross-validated: {100 * right / total:.2f} %")
    print(f"model and rules, {k}-fold cross-validated: {100 * ruled / total:.2f} % "
          f"(rules fired {fired} times)")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--jieba", default="/usr/lib/python3/dist-packages/jieba/dict.txt")
    ap.add_argument("--data", default=shared_data(),
                    help="directory holding phrase-pinyin-data/ and cpp-polyphones/")
    ap.add_argument("--unihan", default="/usr/share/unicode")
    ap.add_argument("--output", default=os.path.normpath(DEFAULT_OUTPUT))
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--cv", type=int, default=0)
    ap.add_argument("--rules", default=DEFAULT_RULES,
                    help="the built choice_rules program, for --cv")
    ap.add_argument("--without-own", action="store_true",
                    help="leave out our own sentences and word readings "
                         "(to measure what they add)")
    ap.add_argument("--tone-table", action="store_true",
                    help="print the tone marks it reads and exit")
    args = ap.parse_args()
    if args.tone_table:
        print("\n".join(tone_table()))
        return 0
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
