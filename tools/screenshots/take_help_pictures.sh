#!/bin/sh
# Retakes the pictures of the help pages and the README (data/Help/images/) as a user sees the windows: at
# 100 %, from the screenshot programs' realistic projects, in a home called /home/anna rather than a test
# folder. /home is a fresh tmpfs in a mount namespace of its own, so the machine's /home is never touched.
# Usage: tools/screenshots/take_help_pictures.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/shots" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"

# Root needs no user namespace; anyone else maps themselves to root in one.
namespace="unshare --mount"
[ "$(id -u)" -eq 0 ] || namespace="unshare --map-root-user --mount"
$namespace sh -eu -c '
    mount -t tmpfs tmpfs /home
    mkdir -p /home/anna
    export HOME=/home/anna XDG_CONFIG_HOME=/home/anna/.config XDG_DATA_HOME=/home/anna/.local/share
    export XDG_CACHE_HOME=/home/anna/.cache XDG_STATE_HOME=/home/anna/.local/state
    export XDG_RUNTIME_DIR="$1/runtime" TMPDIR="$1/tmp" QT_QPA_PLATFORM=xcb
    for program in "$2"/screenshot-programs/shot_*; do
        xvfb-run -a -s "-screen 0 1600x1200x24" "$program" "$1/shots"
    done
' sh "$work" "$build"

# Each picture of the help, from the screenshot that shows what its page describes.
while read -r picture shot; do
    pngquant --force --skip-if-larger --output "$root/data/Help/images/$picture" "$work/shots/$shot" \
        || cp "$work/shots/$shot" "$root/data/Help/images/$picture"
done <<'LIST'
main-window.png frmMain-playing.png
wizard-pictures.png frmPublish-0-SetIcon.png
wizard-new-key.png frmPublish-3-NewKey.png
wizard-app-details.png frmPublish-4-CreateAndSign.png
wizard-result.png frmPublish-5-SignResult.png
LIST
echo "Pictures in $root/data/Help/images/"
