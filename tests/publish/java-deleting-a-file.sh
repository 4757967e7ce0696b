#!/bin/sh
# Stands in for the Java launcher: runs the real one, and when the helper archive named by
# TUNEVANE_TEST_DELETE_AFTER has run, deletes TUNEVANE_TEST_DELETE_FILE, a file a build still needs.
"$TUNEVANE_TEST_REAL_JAVA" "$@"
status=$?
for argument in "$@"; do
    if [ "$argument" = "$TUNEVANE_TEST_DELETE_AFTER" ]; then
        rm -f "$TUNEVANE_TEST_DELETE_FILE"
    fi
done
exit $status
