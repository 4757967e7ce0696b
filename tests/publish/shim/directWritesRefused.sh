#!/bin/sh
# Runs a test program where the file system takes one direct write and refuses the rest: the APK writer must go on
# through the page cache, and the APKs must pass the same checks.
set -u
shim=$1
shift
log="$TMPDIR/direct-writes.log"
TUNEVANE_DIRECT_WRITES_LOG="$log" TUNEVANE_DIRECT_WRITES_ALLOWED=1 LD_PRELOAD="$shim" "$@" || exit 1
if ! grep -q "taken 1 refused [1-9]" "$log"; then
    echo "The writer never met a refused direct write:"
    cat "$log"
    exit 1
fi
