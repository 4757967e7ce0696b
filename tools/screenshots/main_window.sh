#!/bin/sh
# Screenshots of the main window in a real X window at 100 % and 200 %, in a throw-away home.
# Usage: tools/screenshots/main_window.sh [BUILD_DIR] [OUT_DIR]
set -eu
build=${1:-build}
out=${2:-screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target screenshot_frmMain
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for scale in 1 2; do
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
        xvfb-run -a -s "-screen 0 1600x1200x24" "$build/tests/ui/screenshot_frmMain" "$out" "${scale}00"
done
ls "$out"/frmMain-*.png
