#!/usr/bin/env bash
# Regenerates the character table from Unihan and compares it with the
# committed dictionary/chartable.txt. Exit 0 when equal, 1 when not, 77 when
# the Unihan files or python3 are missing (the test is then skipped).
#   bash check_chartable.sh REPO_ROOT
set -u
if [ $# -ne 1 ]; then
  echo "usage: bash $0 REPO_ROOT" >&2
  exit 2
fi
if ! command -v python3 >/dev/null; then
  echo "python3 not found" >&2
  exit 77
fi
exec python3 "$1/tools/gen_chartable.py" --check --output "$1/dictionary/chartable.txt"
