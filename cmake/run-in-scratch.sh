#!/bin/sh
# Runs one test process in a fresh folder of its own, so that test cases of
# the same executable running in parallel never share files such as the
# Resources folder in the working directory. The folder is removed when the
# process succeeds and kept for inspection when it fails.
base="${VANTOR_SCRATCH_BASE:-$(pwd)}"
dir=$(mktemp -d "$base/run.XXXXXX") || exit 1
cd "$dir" || exit 1
"$@"
rc=$?
if [ $rc -eq 0 ]; then cd / && rm -rf "$dir"; fi
exit $rc
