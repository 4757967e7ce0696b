# Shared by ./run and ./test: installs the Debian packages that are missing, then configures and builds.
# shellcheck shell=bash

RUNTIME_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev libgl-dev libzip-dev libssl-dev
  zlib1g-dev libdeflate-dev default-jdk-headless gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  gstreamer1.0-plugins-ugly qt6-qpa-plugins libavformat-dev libavcodec-dev libswresample-dev protobuf-compiler
  libprotobuf-dev qt6-httpserver-dev qt6-websockets-dev libqrencode-dev"
TEST_PACKAGES="zipalign apksigner aapt dexdump enjarify sox libsox-fmt-mp3 ffmpeg xvfb xauth imagemagick zip unzip
  libkxml2-java libsmali-java android-framework-res desktop-file-utils appstream-util shared-mime-info zbar-tools
  curl"
# fuzz/run: libFuzzer and the sanitizers come with clang.
FUZZ_PACKAGES="clang libclang-rt-14-dev"

install_missing() {
    local missing=()
    local status
    for package in "$@"; do
        # dpkg-query fails for a package dpkg has never heard of: that one is missing too.
        status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) || status=""
        [ "$status" = "installed" ] || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # What the build finds (Java, jars, tools) may have changed: configure again.
    RECONFIGURE=1
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # apt's progress goes to a log shown only when it fails; its errors reach the terminal as they come.
    local log
    log=$(mktemp)
    if ! { $sudo apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"; } \
        >"$log"; then
        cat "$log" >&2
        rm -f "$log"
        echo "Installing the packages failed." >&2
        return 1
    fi
    rm -f "$log"
}

build_tunevane() {
    local build_dir="$1"
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    if [ ! -f "$build_dir/build.ninja" ] || [ -n "${RECONFIGURE:-}" ]; then
        cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNEVANE_WERROR=$werror || return 1
    fi
    cmake --build "$build_dir"
}
