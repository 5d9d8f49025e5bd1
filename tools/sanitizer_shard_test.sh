#!/usr/bin/env bash
# tools/sanitizer_shard.sh runs a shard once more on the leak checker's
# tracer crash after passing tests, and on nothing else.
set -u
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0
# A fake shard: prints what it is given the first time, passes the second.
shard() {
  cat > "$dir/shard" <<EOS
#!/usr/bin/env bash
if [ ! -e "$dir/ran" ]; then touch "$dir/ran"; printf '%b' "$1"; exit 1; fi
echo "[  PASSED  ] 1 test."
EOS
  chmod +x "$dir/shard"
  rm -f "$dir/ran"
}
expect() {  # what, output of the first run, expected exit status
  shard "$2"
  bash "$here/sanitizer_shard.sh" "$dir/shard" >/dev/null 2>&1
  local rc=$?
  if [ "$rc" -ne "$3" ]; then echo "FAIL: $1 (exit $rc, expected $3)"; fail=1; fi
}
crash='Tracer caught signal 11: addr=0x1\n==1==LeakSanitizer has encountered a fatal error.\n'
expect "the tracer's crash after passing tests" "[  PASSED  ] 3 tests.\n$crash" 0
expect "a failed test" "[  FAILED  ] 1 test.\n[  PASSED  ] 2 tests.\n$crash" 1
expect "a thread left at exit" "[  PASSED  ] 3 tests.\nthreads still running at exit: X (1)\n" 1
expect "a leak" "[  PASSED  ] 3 tests.\n==1==ERROR: LeakSanitizer: detected memory leaks\n" 1
expect "the crash before the tests ended" "$crash" 1
exit $fail
