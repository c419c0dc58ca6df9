#!/usr/bin/env python3
"""Score an annotator's chosen readings on the everyday sentences (sentences.tsv beside this file).

    score.py [--data FILE] [--examples N] [-- CMD ARGS...]

--data fresh.tsv (or fresh2.tsv, fresh3.tsv, fresh4.tsv) scores a later set, written before a tuning
round to be scored before any tuning on it: the honest estimate (each header says how far that held).

CMD (default: build/cli/lanterwick-annotate --best --tone-change, from the project root) gets all the
sentences on standard input, one a line, and must write the project's output: for every line a
readings line of "(...)" groups, one group per code point, then the line itself. The FIRST reading of
each Han character's group is compared with the label.

Readings are compared as toneless letters (ü kept apart from u) plus a tone: a tone mark, or a digit
1-4 (0 or 5 or none: light). 一 and 不 are counted apart: their labels carry the tone as spoken
(yí gè, bú shì, kàn bu jiàn), so they are right only when the annotator writes that tone change.

Prints:
  letters      syllables whose letters are right
  tones        syllables right in letters and tone, 一 and 不 aside
  light        labelled-light syllables written light, 一 and 不 aside
  false light  labelled-full syllables written light, 一 and 不 aside
  一/不        一 and 不 right in letters and spoken tone
  sentences    fully right in letters and tones (一/不 as spoken); the same with 一/不 aside;
               fully right in letters
Exit status 0 when scored, 2 on a usage or data error. A figure, not a test: nothing fails on it.
"""

import argparse
import os
import re
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
TONE_MARKS = {'\u0304': 1, '\u0301': 2, '\u030c': 3, '\u0306': 3, '\u0300': 4}
GROUPS_RE = re.compile(r'(?:\([^()]*\))*')
GROUP_RE = re.compile(r'\(([^()]*)\)')
APART = '一不'


def is_han(ch):
    o = ord(ch)
    return (0x3400 <= o <= 0x4DBF or 0x4E00 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF
            or 0x20000 <= o <= 0x323AF)


def canon(reading):
    """(letters, tone 1-5) or None; v and u: stand for ü."""
    s = unicodedata.normalize('NFD', reading.strip().lower().replace('u:', 'ü'))
    tones, base = [], []
    for ch in s:
        if ch in TONE_MARKS:
            tones.append(TONE_MARKS[ch])
        elif ch.isdigit():
            tones.append(5 if ch in '05' else int(ch))
        else:
            base.append(ch)
    letters = unicodedata.normalize('NFC', ''.join(base)).replace('v', 'ü')
    if not letters or len(set(tones)) > 1:
        return None
    return letters, (tones[0] if tones else 5)


def load(path):
    items = []
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            sent, _, py = line.partition('\t')
            hans = [i for i, c in enumerate(sent) if is_han(c)]
            syl = py.split()
            if len(syl) != len(hans) or any(canon(s) is None for s in syl):
                raise ValueError(f'{path}:{n}: {len(hans)} Han characters but {len(syl)} readable syllables')
            items.append((sent, hans, [canon(s) for s in syl], syl))
    return items


def read_pairs(items, text):
    """Per item: the first reading of each group, or None when its output pair is missing or malformed."""
    lines = [ln[:-1] if ln.endswith('\r') else ln for ln in text.split('\n')]
    out, p = [], 0
    for sent, _, _, _ in items:
        q = next((k for k in range(p, min(p + 64, len(lines) - 1)) if lines[k + 1] == sent), None)
        if q is None or not GROUPS_RE.fullmatch(lines[q]):
            out.append(None)
            continue
        p = q + 2
        groups = GROUP_RE.findall(lines[q])
        out.append([g.split(',')[0] for g in groups] if len(groups) == len(sent) else None)
    return out


def pct(a, b):
    return f'{100.0 * a / b:6.2f}% ({a}/{b})' if b else 'n/a'


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--data', default=os.path.join(HERE, 'sentences.tsv'))
    ap.add_argument('--examples', type=int, default=0, help='print up to N sentences with a wrong syllable')
    ap.add_argument('cmd', nargs=argparse.REMAINDER)
    args = ap.parse_args(argv)
    cmd = args.cmd[1:] if args.cmd[:1] == ['--'] else args.cmd
    if not cmd:
        cmd = [os.path.join(ROOT, 'build', 'cli', 'lanterwick-annotate'), '--best', '--tone-change']
    try:
        items = load(args.data)
    except (OSError, ValueError) as e:
        print(f'score.py: {e}', file=sys.stderr)
        return 2
    payload = ''.join(s + '\n' for s, _, _, _ in items).encode('utf-8')
    try:
        proc = subprocess.run(cmd, input=payload, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as e:
        print(f'score.py: cannot run {cmd[0]}: {e}', file=sys.stderr)
        return 2
    got = read_pairs(items, proc.stdout.decode('utf-8', errors='replace'))

    n = dict(letters=0, tone=0, light=0, light_ok=0, full=0, false_light=0, apart=0, apart_ok=0,
             syl=0, tone_n=0, sent_all=0, sent_aside=0, sent_letters=0, missing=0)
    shown = 0
    for (sent, hans, gold, raw), res in zip(items, got):
        if res is None:
            n['missing'] += 1
            n['syl'] += len(hans)
            n['tone_n'] += sum(1 for i in hans if sent[i] not in APART)
            continue
        all_ok = aside_ok = letters_ok = True
        marks = []
        for i, g in zip(hans, gold):
            r = canon(res[i]) if res[i] else None
            n['syl'] += 1
            lok = r is not None and r[0] == g[0]
            ok = lok and r[1] == g[1]
            n['letters'] += lok
            letters_ok &= lok
            all_ok &= ok
            if sent[i] in APART:
                n['apart'] += 1
                n['apart_ok'] += ok
            else:
                n['tone_n'] += 1
                n['tone'] += ok
                aside_ok &= ok
                if g[1] == 5:
                    n['light'] += 1
                    n['light_ok'] += r is not None and r[1] == 5
                else:
                    n['full'] += 1
                    n['false_light'] += r is not None and r[1] == 5
            marks.append(res[i] if ok else f'[{res[i]}≠{raw[len(marks)]}]')
        n['sent_all'] += all_ok
        n['sent_aside'] += aside_ok
        n['sent_letters'] += letters_ok
        if not all_ok and shown < args.examples:
            shown += 1
            print(f'  {sent}  {" ".join(marks)}')
    total = len(items)
    print(f'command: {" ".join(cmd)}')
    print(f'sentences: {total}, syllables: {n["syl"]}, missing or misaligned sentences: {n["missing"]}')
    print(f'letters right:            {pct(n["letters"], n["syl"])}')
    print(f'tones right (一/不 aside): {pct(n["tone"], n["tone_n"])}')
    print(f'light written light:      {pct(n["light_ok"], n["light"])}')
    print(f'full written light:       {pct(n["false_light"], n["full"])}')
    print(f'一/不 as spoken:           {pct(n["apart_ok"], n["apart"])}')
    print(f'sentences all right:      {pct(n["sent_all"], total)}')
    print(f'  the same, 一/不 aside:   {pct(n["sent_aside"], total)}')
    print(f'sentences letters right:  {pct(n["sent_letters"], total)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
