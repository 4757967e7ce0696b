# Shared by ./run and ./test: installs the Debian packages that are missing, then configures and builds.
# shellcheck shell=bash

RUNTIME_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev libgl-dev libzip-dev libstb-dev
  default-jdk-headless gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav qt6-qpa-plugins"
TEST_PACKAGES="zipalign apksigner aapt dexdump enjarify sox libsox-fmt-mp3 xvfb xauth zip unzip libkxml2-java
  libsmali-java android-framework-res"

install_missing() {
    local missing=()
    local status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)
        [ "$status" = "installed" ] || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # What the build finds (Java, jars, tools) may have changed: configure again.
    RECONFIGURE=1
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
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
