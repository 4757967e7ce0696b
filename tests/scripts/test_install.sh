#!/usr/bin/env bash
# The install step (with what fuzz/run adds) on a machine whose dpkg knows none of the packages: every package
# must be asked of apt-get, and a failing apt-get must end the step with apt's message and a non-zero exit.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

cat >"$work/bin/dpkg-query" <<'STANDIN'
#!/bin/sh
for last; do :; done
echo "dpkg-query: no packages found matching $last" >&2
exit 1
STANDIN
cat >"$work/bin/apt-get" <<'STANDIN'
#!/bin/sh
echo "$*" >>"$APT_LOG"
if [ -n "${APT_FAIL:-}" ] && [ "$1" != update ] && [ "$1" != -q ]; then
    echo "E: Unable to locate package $APT_FAIL" >&2
    exit 100
fi
exit 0
STANDIN
# Running as an ordinary user goes through sudo; the stand-in only passes the command on.
cat >"$work/bin/sudo" <<'STANDIN'
#!/bin/sh
exec "$@"
STANDIN
chmod +x "$work/bin/"*

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

install_step() {
    PATH="$work/bin:$PATH" APT_LOG="$work/apt.log" bash -c \
        'set -euo pipefail; cd "$1"; . scripts/common.sh; install_missing $RUNTIME_PACKAGES $TEST_PACKAGES $FUZZ_PACKAGES' _ "$top"
}

# shellcheck source=../../scripts/common.sh
. "$top/scripts/common.sh"
read -r -a wanted <<<"$(echo $RUNTIME_PACKAGES $TEST_PACKAGES $FUZZ_PACKAGES)"

: >"$work/apt.log"
output=$(install_step 2>&1)
status=$?
echo "$output"
[ $status -eq 0 ] || fail "the install step ended with $status"
install_line=$(grep -E -- '(^| )install ' "$work/apt.log")
grep -q 'update' "$work/apt.log" || fail "apt-get update was not run"
for package in "${wanted[@]}"; do
    if [[ " $install_line " == *" $package "* ]]; then
        echo "asked for: $package"
    else
        fail "$package was not asked for"
    fi
done
[ "$(grep -c '^Installing: ' <<<"$output")" -eq 1 ] || fail "no single line says what is installed"

: >"$work/apt.log"
output=$(APT_FAIL=qt6-base-dev install_step 2>&1)
status=$?
[ $status -ne 0 ] || fail "a failing apt-get was taken for a success"
grep -q 'E: Unable to locate package qt6-base-dev' <<<"$output" || fail "apt's message was not shown: $output"

if [ $failures -eq 0 ]; then
    echo "1 passed, 0 failed"
    exit 0
fi
echo "0 passed, 1 failed"
exit 1
