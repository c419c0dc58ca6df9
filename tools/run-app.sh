#!/usr/bin/env bash
# Builds the window program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
# The dev preset owns build/: the same settings as the tests' build, so the
# two never reconfigure each other.
cmake --preset dev >/dev/null
cmake --build --preset dev -j2 --target lanterwick lanterwick-annotate

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
Built build/app/lanterwick, but there is no display here (neither DISPLAY
nor WAYLAND_DISPLAY is set), so its window cannot be shown. Either:
  - run this script from a desktop session (X11 or Wayland);
  - run it under a virtual display:  xvfb-run -a bash tools/run-app.sh
  - or look at screenshots instead: run the window tests with
      QT_QPA_PLATFORM=offscreen ctest --test-dir build -R WindowTest
    and open build/tests/app/window-page1.png and window-page2.png.
The command-line annotator needs no display: build/cli/lanterwick-annotate
MSG
  exit 1
fi
exec build/app/lanterwick "$@"
