#!/bin/sh
# Stands in for the Java launcher: notes for each run which helper archive it starts and whether a password
# reached it through the environment, then runs the real launcher.
jar=none
for argument in "$@"; do
    case "$argument" in *.jar) jar=$argument ;; esac
done
echo "$jar store=${TUNEVANE_STORE_PASSWORD:+set} key=${TUNEVANE_KEY_PASSWORD:+set}" >>"$TUNEVANE_TEST_JAVA_LOG"
exec "$TUNEVANE_TEST_REAL_JAVA" "$@"
