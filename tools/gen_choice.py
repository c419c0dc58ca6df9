#!/usr/bin/python3
"""Build choice/ChoiceData.inc, the data the reading chooser carries.

Sources (see THIRD_PARTY.md):
  * dictionary/chartable.txt: which characters are polyphones, and their
    readings in table order (the choice is an index into them);
  * phrase-pinyin-data pinyin.txt: readings of words;
  * jieba's dict.txt: word counts, for segmenting a line into words;
  * Unihan kHanyuPinlu: reading counts, the per-character default;
  * the CPP polyphone sentences (dev.sent, dev.lb; Park & Lee 2020): the
    labelled sentences the context model is trained on.

What it writes, as C++ arrays with the hash tables laid out ready to use:
  * a word table: open addressing on the word's UTF-16 units; each entry
    has a cost (-log of the word's probability, in steps of 1/COST_SCALE)
    and, packed in nibbles, which reading each polyphone of the word takes;
    prefixes of longer words are entries too, flagged, so a lookup can
    stop as soon as no word continues; single Han characters' costs by
    code point and a bit set of the first two units of longer words;
  * per polyphone: its default reading alone and inside a word, the most
    its context features can weigh, and whether its default is usual
    enough (kHanyuPinlu) that the window need not point the user to it;
  * the surname readings the rule after 姓 gives, as reading indexes;
  * the context model: an averaged perceptron ranking a character's
    readings by its neighbours (two either side), what the word it sits in
    says, and a few features shared by all characters; weights as int16.

Everything is deterministic: sorted inputs, a fixed seed, integer costs.
The segmentation and the features here are the ones choice/ReadingChooser.cpp
computes; change both together.

Usage: gen_choice.py [--jieba PATH] [--data DIR] [--unihan DIR]
                     [--output PATH] [--check] [--cv K] [--tone-table]
--check compares with the file instead of writing it (exit 0 equal, 1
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
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir))
DEFAULT_OUTPUT = os.path.join(ROOT, "choice", "ChoiceData.inc")
TABLE = os.path.join(ROOT, "dictionary", "chartable.txt")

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
    """char -> list of canon readings, for every one-character row."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, readings = line.rstrip("\n").split("\t")
            key, readings = key.strip('"'), readings.strip('"').split(",")
            if len(key) == 1:
                table[key] = [canon(r) for r in readings]
    return table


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

FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3
MASK64 = (1 << 64) - 1
EDGE = 0x110000  # stands for "beyond the line"


def fnv(tokens):
    """Feature key: one multiply per 32-bit token, then a final mix so the
    low bits (the slot) depend on every bit."""
    h = FNV_OFFSET
    for t in tokens:
        h = ((h ^ t) * FNV_PRIME) & MASK64
    h ^= h >> 32
    h = (h * 0x9E3779B97F4A7C15) & MASK64
    h ^= h >> 29
    return h


def word_hash(units):
    """FNV-1a over UTF-16 units (64 bits), the word table's hash."""
    h = FNV_OFFSET
    for u in units:
        h ^= u
        h = (h * FNV_PRIME) & MASK64
    return h


def context(text, p):
    def at(i):
        return ord(text[i]) if 0 <= i < len(text) else EDGE
    return at(p - 2), at(p - 1), at(p + 1), at(p + 2)


KEY_OWNER = {}  # feature key -> (character, feature type)


def key(c, kind, *rest):
    h = fnv((c, kind) + rest)
    KEY_OWNER[h] = (c, kind)
    return h


def features(text, p):
    """Keys of the context features of text[p] (per-character weights)."""
    c = ord(text[p])
    l2, l1, r1, r2 = context(text, p)
    return [key(c, 0), key(c, 1, l1), key(c, 2, r1), key(c, 3, l2),
            key(c, 4, r2), key(c, 5, l1, r1)]


def bounds(q, chars):
    """Per character: the most its context features can move one reading's
    score against another's, one key of each type firing at a time."""
    spread = collections.defaultdict(dict)
    by_key = collections.defaultdict(dict)
    for (k, reading), v in q.items():
        by_key[k][reading] = v
    for k, ws in by_key.items():
        owner = KEY_OWNER[k]
        vals = list(ws.values()) + [0]  # a reading without a weight has 0
        spread[owner[0]][owner[1]] = max(spread[owner[0]].get(owner[1], 0),
                                         max(vals) - min(vals))
    return [sum(spread[ord(ch)].values()) for ch in chars]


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
# text) say little: applied to a polyphone that no word covers, over the
# model. ReadingChooser.cpp carries the same rules.

DEGREE = set("很太更最挺真越较好极特蛮")
DE_COMPLEMENT = set("很更太非十挺真越好多不满够快慢早晚清高低大小远近少乱直飞")
DEI_SUBJECT = set("我你他她们就还也都总只必又可倒并该")
DEI_VERB = set("去走把先再赶给做说跟和花靠等上回看写想学买找用吃喝")


# After 姓 ("surnamed"), the reading a character takes as a surname; also
# written to the data for the chooser.
SURNAME = {"曾": "zeng1", "单": "shan4", "解": "xie4", "查": "zha1",
           "区": "ou1", "仇": "qiu2", "朴": "piao2", "盖": "ge3",
           "缪": "miao4", "种": "chong2", "翟": "zhai2", "覃": "qin2",
           "召": "shao4", "折": "she2", "秘": "bi4", "员": "yun4",
           "华": "hua4", "任": "ren2", "纪": "ji3", "宁": "ning4",
           "繁": "po2", "句": "gou1", "过": "guo1", "薄": "bo2"}


def rule(text, p):
    """The reading (canon form) a rule gives text[p], or None."""
    ch = text[p]
    prev = text[p - 1] if p > 0 else ""
    if prev == "姓" and ch in SURNAME:
        return SURNAME[ch]
    prev2 = text[p - 2] if p > 1 else ""
    nxt = text[p + 1] if p + 1 < len(text) else ""
    nxt2 = text[p + 2] if p + 2 < len(text) else ""
    if ch == "得":
        # 你得好好学习, 你得多喝水: "must", although 好 and 多 follow as
        # in 做得好, 好得多.
        if prev in DEI_SUBJECT and ((nxt == "好" and nxt2 == "好") or
                                    (nxt == "多" and nxt2 and nxt2 in DEI_VERB)):
            return "dei3"
        if nxt in DE_COMPLEMENT:
            return "de5"
        if prev in DEI_SUBJECT and nxt in DEI_VERB:
            return "dei3"
    elif ch == "长":
        if prev in DEGREE:
            return "chang2"
        if nxt and nxt in "得大出满胖成":
            return "zhang3"
    elif ch == "地":
        # 慢慢地, 突然地; 大声地, 努力地, 认真地, 不停地, 高兴地 ...
        if prev and (prev == prev2 or prev in "然声力真断停般样情意兴"):
            return "de5"
    elif ch == "藏":
        # 藏在门后, 藏着, 藏起来: hidden, not Tibet or a treasury.
        if nxt and nxt in "在着了起进到入于":
            return "cang2"
    elif ch == "了":
        if prev == "不" and nxt not in ("了", "之"):
            return "liao3"
    elif ch == "差":
        if prev and prev in DEGREE | set("变"):
            return "cha4"
    elif ch == "累":
        if (prev and prev in DEGREE | set("又不")) or (nxt and nxt in "了死坏着"):
            return "lei4"
    elif ch == "还":
        if (nxt and nxt in "钱债款账") or (nxt and nxt in "了清完" and nxt2 and nxt2 in "钱债款账"):
            return "huan2"
    elif ch == "重":
        if prev in DEGREE:
            return "zhong4"
    elif ch == "为":
        if nxt and nxt in "你我他她它您":
            return "wei4"
    elif ch == "数":
        if (nxt and nxt in "了着过") or (prev == "了" and prev2 == "数"):
            return "shu3"
    return None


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


def prepare(lex, defaults, poly, cpp):
    data = []
    for text, p, label in cpp:
        ch = text[p]
        if ch not in poly:
            continue
        readings = poly[ch]
        gold = readings.index(label) if label in readings else None
        keys, said, default = example(lex, defaults, text, p)
        r = rule(text, p) if said in (NO_READING,) else None
        r = readings.index(r) if r in readings else None
        data.append((keys, said, default, len(readings), gold, r))
    return data


def accuracy(predict, data, total, single=0):
    right = single + sum(1 for d in data if d[4] is not None and predict(d) == d[4])
    return right / total


# --- output --------------------------------------------------------------------

PREFIX_ONLY = 0xFFFF


HAN_START, HAN_END = 0x3400, 0x9FFF
PAIR_BITS = 20
# Slot bits below the key's part: entry + 1 and probe distance.
SLOT_LOW = 32


def pair_hash(a, b):
    """Hash of a word's first two units, for the pair filter."""
    return (((a * 0x9E3779B1) & 0xFFFFFFFF) ^ ((b * 0x85EBCA77) & 0xFFFFFFFF)) >> 7


DIST_BITS = 8


def hash_table(keys, bits):
    """Open addressing with linear probing, placed Robin Hood fashion: a key
    travelling further than a slot's resident takes its place. Probe
    distances then never fall along a run, so a lookup stops at the first
    slot whose resident is nearer home than the probe. Slot -> (key index +
    1, distance)."""
    mask = (1 << bits) - 1
    slots = [(0, 0)] * (1 << bits)
    for i, h in enumerate(keys):
        e, d, j = i + 1, 0, h & mask
        while slots[j][0]:
            if slots[j][1] < d:
                (e, d), slots[j] = slots[j], (e, d)
            j = (j + 1) & mask
            d += 1
        slots[j] = (e, d)
    # A probe that goes one past the longest distance still fits the field.
    assert max(d for _, d in slots) + 2 < (1 << DIST_BITS)
    return slots


def pack_slots(keys, bits, low):
    """Slots of one 64-bit load each: the key's bits from `low` up (these
    with the home slot, which the distance gives, tell keys apart), the
    probe distance + 1 (0 in an empty slot), the key index + 1."""
    assert len(keys) < (1 << bits) <= (1 << (low - DIST_BITS))
    mask = (1 << bits) - 1
    ids = {(k & mask, k >> low) for k in keys}
    assert len(ids) == len(keys), "keys not told apart"
    return [0 if e == 0 else (keys[e - 1] >> low) << low |
            (d + 1) << (low - DIST_BITS) | e
            for e, d in hash_table(keys, bits)]


def bits_for(n, load=0.5):
    bits = 4
    while (1 << bits) * load < n:
        bits += 1
    return bits


def array(ctype, name, values):
    suffix = "u" if ctype == "std::uint64_t" else ""
    values = [f"{v}{suffix}" for v in values]
    lines = []
    for i in range(0, len(values), 24):
        lines.append(",".join(str(v) for v in values[i:i + 24]) + ",")
    body = "\n".join(lines) if lines else "0,"
    return (f"alignas(16) constexpr {ctype} {name}[{max(1, len(values))}] = {{\n"
            f"{body}\n}};\n")


def emit(lex, poly, defaults, usual, q, gq):
    words = sorted(lex.words) + sorted(lex.prefixes - set(lex.words))
    cost, read = [], []
    for w in words:
        e = lex.words.get(w)
        cost.append(e[0] if e else PREFIX_ONLY)
        read.append(e[1] if e else 0xFFFFFFFF)
    # Dense, for the cache: linear probing stays within a line or two.
    wbits = bits_for(len(words), 0.8)
    # A word is known by its hash alone: home slot and high bits.
    hashes = [word_hash(ord(c) for c in w) for w in words]
    wslots = pack_slots(hashes, wbits, SLOT_LOW)

    # Single characters of the Han blocks: their cost by code point; the
    # first two characters of longer words: a bit set on their pair hash.
    single = [lex.unknown_cost] * (HAN_END - HAN_START + 1)
    pairs = [0] * (1 << (PAIR_BITS - 6))
    for w in words:
        if len(w) == 1 and w in lex.words and HAN_START <= ord(w) <= HAN_END:
            assert lex.words[w][1] == NO_READING, w
            single[ord(w) - HAN_START] = lex.words[w][0]
        elif len(w) > 1:
            b = pair_hash(ord(w[0]), ord(w[1])) & ((1 << PAIR_BITS) - 1)
            pairs[b >> 6] |= 1 << (b & 63)

    chars = sorted(poly)
    # The surname rule's readings, as indexes into the table's: the chooser
    # carries this table, not a copy of its own.
    surnames = sorted(SURNAME)
    for c in surnames:
        assert SURNAME[c] in poly.get(c, []), c
    by_key = collections.defaultdict(dict)
    for (key, k), v in q.items():
        by_key[key][k] = v
    fkeys = sorted(by_key)
    fbits = bits_for(len(fkeys), 0.7)
    fslots = pack_slots(fkeys, fbits, SLOT_LOW)
    fstart, weights = [], []
    for key in fkeys:
        fstart.append(len(weights))
        n = max(by_key[key]) + 1
        weights.extend(by_key[key].get(k, 0) for k in range(n))
    fstart.append(len(weights))

    out = ["// Generated by tools/gen_choice.py. Do not edit.\n",
           f"constexpr std::size_t kMaxWord = {MAX_WORD};\n",
           f"constexpr std::size_t kSpan = {SPAN};\n",
           f"constexpr std::uint16_t kPrefixOnly = {PREFIX_ONLY};\n",
           f"constexpr std::uint16_t kUnknownCost = {lex.unknown_cost};\n",
           f"constexpr std::uint32_t kWordCount = {len(words)};\n",
           f"constexpr unsigned kWordSlotBits = {wbits};\n",
           f"constexpr unsigned kSlotLow = {SLOT_LOW};\n",
           f"constexpr unsigned kDistBits = {DIST_BITS};\n",
           array("std::uint64_t", "kWordSlots", wslots),
           array("std::uint16_t", "kWordCost", cost),
           array("std::uint32_t", "kWordRead", read),
           f"constexpr char32_t kSingleFirst = {HAN_START};\n",
           array("std::uint16_t", "kSingleCost", single),
           f"constexpr unsigned kPairBits = {PAIR_BITS};\n",
           array("std::uint64_t", "kPairSet", pairs),
           f"constexpr std::size_t kPolyCount = {len(chars)};\n",
           array("char32_t", "kPolyChar", (ord(c) for c in chars)),
           array("std::uint8_t", "kPolyDefault", (defaults[c] for c in chars)),
           array("std::uint8_t", "kPolyUsual", (usual[c] for c in chars)),
           f"constexpr std::size_t kSurnameCount = {len(surnames)};\n",
           array("char32_t", "kSurnameChar", (ord(c) for c in surnames)),
           array("std::uint8_t", "kSurnameReading",
                 (poly[c].index(SURNAME[c]) for c in surnames)),
           array("std::int32_t", "kPolyBound", bounds(q, chars)),
           f"constexpr std::uint32_t kFeatureCount = {len(fkeys)};\n",
           f"constexpr unsigned kFeatureSlotBits = {fbits};\n",
           array("std::uint64_t", "kFeatureSlots", fslots),
           array("std::uint32_t", "kFeatureStart", fstart),
           array("std::int16_t", "kWeights", weights),
           array("std::int32_t", "kGlobalWeights", gq)]
    return "".join(out)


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
    table = load_table(TABLE)
    poly = {ch: r for ch, r in table.items() if len(r) > 1}
    counts = load_jieba(args.jieba)
    phrases = load_phrases(phrases_path)
    pinlu = load_pinlu(args.unihan)
    cpp = load_cpp(cpp_dir)
    lex = Lexicon(poly, counts, phrases)
    lex.build_prefixes()
    defaults = defaults_of(poly, pinlu, lex, counts, phrases)
    data = prepare(lex, defaults, poly, cpp)
    total = len(cpp)
    if args.cv:
        single = sum(1 for text, p, label in cpp
                     if text[p] not in poly and table.get(text[p], [""])[0] == label)
        report(data, total, single, args.cv)
        return 0
    avg, gavg = Perceptron().train(data, EPOCHS, random.Random(SEED))
    q, gq = quantise(avg, gavg)
    text = emit(lex, poly, defaults, usual_of(poly, pinlu, defaults), q, gq)
    if args.check:
        try:
            with open(args.output, encoding="utf-8", newline="") as f:
                current = f.read()
        except FileNotFoundError:
            current = ""
        if current != text:
            print(f"{args.output} differs from what the generator makes", file=sys.stderr)
            return 1
        return 0
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print(f"{len(lex.words)} words, {len(q)} weights", file=sys.stderr)
    return 0


def report(data, total, single, k):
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
        train = [data[i] for j, i in enumerate(idx) if j % k != f]
        avg, gavg = Perceptron().train(train, EPOCHS, random.Random(SEED))
        q, gq = quantise(avg, gavg)
        pc = Perceptron()
        for d in test:
            guess = pc.predict(d[0], d[1], d[2], d[3], q, gq)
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
    ap.add_argument("--tone-table", action="store_true",
                    help="print the tone marks it reads and exit")
    args = ap.parse_args()
    if args.tone_table:
        print("\n".join(tone_table()))
        return 0
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
