#!/usr/bin/env bash
# The window and adjustment tests on a busy machine: every core is kept busy by busy-loops of
# this script's own while the tests run three times in a row, as on a shared CI machine where a
# test that waits on time instead of on a condition fails. Fails when any run fails.
#   bash scripts/loadtest.sh [build folder, default build/rel] [rounds, default 3]
# The build folder must hold the test binaries (cmake --build <folder> --target test_view ...).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/rel}" && pwd) || exit 2
rounds=${2:-3}
cores=$(nproc)
# Longest a busy-loop may live, even if this script is killed before its trap runs.
load_seconds=${LOADTEST_MAX_SECONDS:-7200}
# The busy-loops' niceness: 0 keeps every core busy on its own. A caller that runs other work
# beside this script (the test command runs the ThreadSanitizer rows) gives 19, so that the loops
# take only what that work leaves idle: the cores stay busy either way.
loop_nice=${LOADTEST_LOOP_NICE:-0}

# Test binary and the folder ctest runs it in.
tests=(
  "test_view tests/view"
  "test_view_autoadjust tests/view/autoadjust"
  "test_view_common tests/view/common"
  "test_model tests/model"
  "test_autoadjust tests/model/autoadjust"
)
for entry in "${tests[@]}"; do
  read -r binary _ <<<"$entry"
  if [[ ! -x $build/bin/$binary ]]; then
    echo "loadtest: $build/bin/$binary is missing; build it first" >&2
    exit 2
  fi
done

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

load_pids=()
shard_pids=()
# The busy-loops (and any test still running) go with the script, however it ends.
stop_load() {
  for pid in "${load_pids[@]}" "${shard_pids[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${load_pids[@]}" "${shard_pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  load_pids=()
  shard_pids=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM

for _ in $(seq "$cores"); do
  nice -n "$loop_nice" timeout "$load_seconds" bash -c 'while :; do :; done' &
  load_pids+=($!)
done

logs=$(mktemp -d)
failed=0
start=$SECONDS
# Each binary runs in as many shards as there are cores (the way ctest -j runs the tests side by
# side), the shards of one binary at once, the binaries one after the other.
for round in $(seq "$rounds"); do
  for entry in "${tests[@]}"; do
    read -r binary folder <<<"$entry"
    shard_pids=()
    for shard in $(seq 0 $((cores - 1))); do
      (cd "$build/$folder" || exit 2
        GTEST_TOTAL_SHARDS=$cores GTEST_SHARD_INDEX=$shard exec "$build/bin/$binary" --gtest_brief=1 \
          >"$logs/$binary.$round.$shard.log" 2>&1) &
      shard_pids+=($!)
    done
    result=0
    for pid in "${shard_pids[@]}"; do
      wait "$pid" || result=1
    done
    shard_pids=()
    if ((result != 0)); then
      failed=1
      echo "== round $round: $binary FAILED"
      grep -h -B2 -A20 "FAILED\|Failure\|ERROR\|Sanitizer" "$logs/$binary.$round."*.log | head -n 200
    else
      echo "== round $round: $binary passed"
    fi
  done
done
rm -rf "$logs"
echo "== loadtest: $rounds rounds on $cores busy cores in $((SECONDS - start)) s: $([[ $failed == 0 ]] && echo passed || echo FAILED)"
exit "$failed"
