#!/usr/bin/env bash
# Installs a built tree into a fresh prefix, as `cmake --install` does for a package, and checks what a
# desktop and a user get: the program folder, the two commands, the desktop entry, icons, the project
# package type and the metainfo (with the freedesktop validators), and one real app built by the installed
# tunevane-build.
# Usage: test_installed.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:?usage: test_installed.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "0 passed, 1 failed"
    exit 1
fi

program="$prefix/lib/tunevane"
for file in tunevane tunevane-build; do
    [ -x "$program/$file" ] || fail "$program/$file is missing"
    [ "$(readlink -f "$prefix/bin/$file")" = "$(readlink -f "$program/$file")" ] ||
        fail "bin/$file does not lead to the program folder"
done
# The music tool is the program folder's own, with no launcher of its own.
[ -x "$program/tunevane-music" ] || fail "$program/tunevane-music is missing"
for file in Language/English.lng Help/index.html Help/building.html Help/publishing.html Help/testing.html \
    Icons/app_icon.png Icons/music_icon.png Resources/MusicPlayer/AndroidManifest.xml; do
    [ -f "$program/$file" ] || fail "$file is not in the program folder"
done
ls "$program"/Tools/*.jar >/dev/null 2>&1 || fail "the Java tools are not in the program folder"

desktop="$prefix/share/applications/org.tunevane.Tunevane.desktop"
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry starts $exec_name, which is not installed"
    icon_name=$(sed -n 's/^Icon=//p' "$desktop")
    grep -q '^MimeType=application/x-tunevane-package;' "$desktop" || fail "the entry does not open packages"
else
    fail "no desktop entry"
    icon_name=tunevane
fi

for size in 16 22 24 32 48 64 128 256 512; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon_name.png"
    if [ -f "$icon" ]; then
        [ "$(identify -format '%wx%h %m' "$icon")" = "${size}x${size} PNG" ] || fail "$icon is not a ${size} px PNG"
    else
        fail "no icon of $size px"
    fi
done

metainfo="$prefix/share/metainfo/org.tunevane.Tunevane.metainfo.xml"
appstream-util validate-relax --nonet "$metainfo" || fail "appstream-util refuses the metainfo"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    fail "the metainfo does not name the desktop entry"

# The MIME database is built from the package's file as the system's trigger would do it.
mime="$prefix/share/mime"
if XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/share}" update-mime-database "$mime" >"$work/mime.log" 2>&1 && [ ! -s "$work/mime.log" ]; then
    [ -f "$mime/application/x-tunevane-package.xml" ] || fail "the package type was not registered"
    grep -q '^50:application/x-tunevane-package:\*\.aup$' "$mime/globs2" || fail "*.aup is not the package's glob"
    grep -q 'application/x-tunevane-package' "$mime/magic" || fail "packages are not told by their ZIP magic"
    grep -q 'x-tunevane-package.*application/zip' "$mime/subclasses" || fail "a package is not a ZIP file"
else
    cat "$work/mime.log"
    fail "update-mime-database refuses the MIME file"
fi

# A small real project, built by the installed command with a new keystore.
mkdir -p "$work/project"
sox -n -r 22050 -c 1 -b 16 "$work/project/tone.wav" synth 1 sine 440 2>/dev/null || fail "sox made no music"
cat >"$work/project/project.xml" <<PROJECT
<?xml version="1.0" encoding="UTF-8"?>
<project>
 <config>
  <ApplicationName>Installed Test</ApplicationName>
  <VersionCode>3</VersionCode>
  <VersionName>1.2</VersionName>
  <packageName>installed</packageName>
  <PackagePrefix>org.example</PackagePrefix>
  <ApplicationIcon>$program/Icons/app_icon.png</ApplicationIcon>
  <BackgroundImage>$program/Icons/road.jpg</BackgroundImage>
  <applicationType>0</applicationType>
 </config>
 <musics>
  <music musicName="Tone" musicIcon="">$work/project/tone.wav</music>
 </musics>
</project>
PROJECT
apk="$work/out/installed.apk"
output=$(cd "$work" && TUNEVANE_STORE_PASSWORD=installed-secret "$prefix/bin/tunevane-build" project/project.xml \
    --keystore "$work/keys/test.key" --create-keystore --out "$apk" 2>&1)
status=$?
echo "$output"
[ $status -eq 0 ] || fail "the installed tunevane-build ended with $status"
[ "$(tail -n 1 <<<"$output")" = "$apk" ] || fail "tunevane-build did not end with the APK's path"
if [ -f "$apk" ]; then
    apksigner verify --min-sdk-version 19 "$apk" || fail "apksigner refuses the APK"
    # Listings are read whole before they are searched: grep -q ends at the first match, and under pipefail the
    # listing tool that is still writing would then fail the test on its broken pipe.
    badging=$(aapt dump badging "$apk")
    grep -q "package: name='org.example.installed' versionCode='3' versionName='1.2'" <<<"$badging" ||
        fail "the APK is not the project's app"
    listing=$(unzip -l "$apk")
    grep -q '\.wav' <<<"$listing" || fail "the music is not in the APK"
else
    fail "no APK was written"
fi

if [ $failures -eq 0 ]; then
    echo "1 passed, 0 failed"
    exit 0
fi
echo "0 passed, 1 failed"
exit 1
