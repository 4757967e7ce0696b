#!/bin/sh
# Builds the screenshot programs and runs each one under Xvfb (platform xcb) at 100 % and at 200 % scaling,
# each in a fresh home of its own (tests/isolated.sh). The pictures land in build/screenshots/100/ and
# build/screenshots/200/. Add a window's program as tests/ui/shot_<window>.cpp; it is picked up as it is.
# Usage: tools/screenshots/take_screenshots.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target screenshots
status=0
for scale in 1 2; do
    out="$build/screenshots/${scale}00"
    rm -rf "$out"
    mkdir -p "$out"
    for program in "$build"/screenshot-programs/shot_*; do
        [ -x "$program" ] || continue
        echo "== $(basename "$program") at ${scale}00 %"
        if ! xvfb-run -a -s "-screen 0 1600x1200x24" "$root/tests/isolated.sh" \
            env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" "$program" "$out"; then
            echo "$(basename "$program") failed at ${scale}00 %" >&2
            status=1
        fi
    done
done
echo "Screenshots in $build/screenshots/"
exit $status
