#!/bin/sh
# Writes the desktop icon in the hicolor sizes from the default launcher icon (data/Icons/app_icon.png) into
# packaging/icons/<size>/tunevane.png. Needs ImageMagick; pngquant, when present, makes the files smaller.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
source="$root/data/Icons/app_icon.png"
for size in 16 22 24 32 48 64 128 256 512; do
    out="$root/packaging/icons/${size}x${size}/tunevane.png"
    mkdir -p "$(dirname "$out")"
    convert "$source" -strip -filter Lanczos -resize "${size}x${size}" "PNG32:$out"
    if command -v pngquant >/dev/null 2>&1; then
        pngquant --force --skip-if-larger --strip --output "$out" -- "$out" || true
    fi
done
