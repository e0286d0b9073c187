#!/usr/bin/env bash
# The test command. Installs what is missing, then builds and runs every test four ways:
#   build/test  Debug with AddressSanitizer and UBSan, everything
#   build/rel   Release (optimised), everything; then the window and adjustment tests three
#               times more while every core is kept busy (scripts/loadtest.sh)
#   build/tsan  the core (no Qt) with ThreadSanitizer
#   build/fuzz  the libFuzzer harnesses (clang) once over their corpora
# Every run goes on after another has failed; the output ends with each run's ctest summary and
# the command fails when any build or run failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
source "$root/scripts/buildtree.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan-suppressions.txt"

runs=()
failed=0
# Seconds each tree took to build and test, for the summary (README states the whole run's time).
declare -A took=()

# run_tests <folder> <ctest options...>: ctest's output is shown and kept for the summary.
run_tests() {
  local name=$1
  shift
  echo "== build/$name: testing"
  if ! (cd "$root/build/$name" && ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@") 2>&1 |
    tee "$root/build/$name.ctest.log"; then
    failed=1
  fi
  # ctest fails through the pipe only with pipefail; a missing summary is a failure too.
  grep -q "100% tests passed" "$root/build/$name.ctest.log" || failed=1
  runs+=("$name")
}

build_and_test() {
  local name=$1 target=$2 start=$SECONDS
  shift 2
  if build_tree "$name" "$target" "$@"; then
    run_tests "$name"
  else
    failed=1
    echo "BUILD FAILED: no tests run" >"$root/build/$name.ctest.log"
    runs+=("$name")
  fi
  took[$name]=$((SECONDS - start))
}

# The window trees name QUILVANE_UI: a tree configured by hand without the windows (as for a
# benchmark) must not quietly drop their tests.
build_and_test test all -DCMAKE_BUILD_TYPE=Debug -DQUILVANE_SANITIZE=ON -DQUILVANE_UI=ON
build_and_test rel all -DCMAKE_BUILD_TYPE=Release -DQUILVANE_UI=ON
if grep -q "100% tests passed" "$root/build/rel.ctest.log"; then
  echo "== build/rel: the window and adjustment tests on busy cores"
  bash "$root/scripts/loadtest.sh" "$root/build/rel" 3 2>&1 | tee "$root/build/loadtest.log" || failed=1
else
  echo "loadtest: not run, build/rel did not pass" >"$root/build/loadtest.log"
  failed=1
fi
build_and_test tsan all -DCMAKE_BUILD_TYPE=Debug -DQUILVANE_TSAN=ON -DQUILVANE_UI=OFF
build_and_test fuzz quilvane_fuzzers "${fuzz_tree_options[@]}"

echo
echo "== summary of the load run"
tail -n 1 "$root/build/loadtest.log"
for name in "${runs[@]}"; do
  echo "== summary of build/$name (built and tested in ${took[$name]:-?} s)"
  # From ctest's "NN% tests passed" line to its end (the failed tests, the total time).
  sed -n '/tests passed\|BUILD FAILED/,$p' "$root/build/$name.ctest.log"
done
echo "== the whole command took $SECONDS s"
exit "$failed"
