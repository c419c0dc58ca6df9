#!/usr/bin/env bash
# Installs what building and testing need on Debian, skipping what is there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  unicode-data           # Unihan, to check the generated table and choice data
  python3-jieba          # its word counts, to check the generated choice data
  fonts-noto-cjk         # a CJK font for the window
  fonts-hanazono         # and one for the CJK extensions beyond the BMP
  qt6-translations-l10n  # Qt's own texts in the user's language
  xvfb xauth             # a virtual display, for machines without one
  clang libclang-rt-14-dev  # fuzzing, and a second compiler
  clang-format           # the formatting check
  poppler-utils          # pdftotext, pdffonts: the printing test reads its PDF back
)
# Named packages instead, for the scripts that need more (test-windows.sh,
# test-package.sh).
[ $# -gt 0 ] && packages=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
