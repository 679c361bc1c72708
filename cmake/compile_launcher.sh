#!/bin/sh
# Runs a compile through the compiler cache (the arguments: the cache, the compiler, its arguments).
# The compile that makes a precompiled header includes the header it makes, so the cache takes
# the .gch left by the last build for one the compile uses and puts it into the key; keyed on
# that stale file, the header would never come from the cache in another checkout, nor anything
# compiled with it. The stale file is removed first.
previous=""
for argument in "$@"; do
    if [ "$previous" = "-o" ]; then
        case "$argument" in *.gch) rm -f "$argument" ;; esac
    fi
    previous=$argument
done
exec "$@"
