#!/usr/bin/env bash
# Compares the tone marks the choice generator reads with those the C++
# pinyin layer reads. Exit 0 when equal, 1 when not, 77 when python3 is
# missing (the test is then skipped).
#   bash check_tone_table.sh PRINT_TONE_TABLE REPO_ROOT
set -u
if [ $# -ne 2 ]; then
  echo "usage: bash $0 PRINT_TONE_TABLE REPO_ROOT" >&2
  exit 2
fi
if ! command -v python3 >/dev/null; then
  echo "python3 not found" >&2
  exit 77
fi
cpp=$("$1") || exit 1
python=$(python3 "$2/tools/gen_choice.py" --tone-table) || exit 1
if [ "$cpp" != "$python" ]; then
  echo "the tone marks differ (< C++, > tools/gen_choice.py):" >&2
  diff <(printf '%s\n' "$cpp") <(printf '%s\n' "$python") >&2
  exit 1
fi
