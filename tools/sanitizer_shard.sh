#!/usr/bin/env bash
# Runs one shard of a test program in the sanitizer stage, as given.
#
# The leak checker stops the process's threads at exit from a tracer of its
# own, which at times crashes ("Tracer caught signal 11", then "LeakSanitizer
# has encountered a fatal error") though every test passed and the program
# had made sure no thread but the main one was left (a thread left fails it
# first, named). That crash, and only that one, after every test passed,
# runs the shard once more, and says so; any other failure stands.
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ] &&
   grep -q '^Tracer caught signal 11' "$out" &&
   grep -q 'LeakSanitizer has encountered a fatal error' "$out" &&
   grep -q '^\[  PASSED  \]' "$out" &&
   ! grep -q '^\[  FAILED  \]' "$out" &&
   ! grep -q '^threads still running at exit' "$out"; then
  echo "the leak checker's tracer crashed at exit after every test passed, with no thread left beside the main one: the shard runs once more"
  "$@"
  rc=$?
fi
exit "$rc"
