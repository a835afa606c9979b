#!/bin/bash
# Takes docs/screenshot.png: the main window showing a small sample catalogue,
# under a virtual X server. Builds the program first when it is missing.
# Usage: scripts/screenshot.sh [build-dir]   (default: build)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
program="$build/app/filomark"

if [ ! -x "$program" ]; then
  cmake -S "$root" -B "$build" -DFILOMARK_BUILD_APP=ON >/dev/null
  cmake --build "$build" -j2 --target filomark
fi

# The sample catalogue and its configuration database live in a folder of
# their own; the user's settings are not touched.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export FILOMARK_LOCALE="${FILOMARK_LOCALE:-en-US}"

cd "$work"
QT_QPA_PLATFORM=offscreen "$program" --demo-catalogue "$work/Reading list.rdb"
xvfb-run -a -s "-screen 0 1280x800x24" "$program" --screenshot "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"
