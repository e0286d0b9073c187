#!/usr/bin/env bash
# The test command. Installs what is missing, then builds and runs every test four ways:
#   build/test  Debug with AddressSanitizer and UBSan, everything
#   build/rel   Release (optimised), everything; then the window and adjustment tests three
#               times more while every core is kept busy (scripts/loadtest.sh)
#   build/tsan  the core (no Qt) with ThreadSanitizer
#   build/fuzz  the libFuzzer harnesses (clang) once over their corpora
# The first tree is built with every core; the others are built one after the other behind it at
# the lowest priority, on what the tests leave idle (a row running alone at the end of a tree,
# the links), so that no core waits between trees. The ThreadSanitizer rows run beside the load
# run, as the load that keeps its cores busy. ctest starts the longest rows first: each
# tree's row times from its last run are written to tests/costs/ (committed, they order a clean clone too).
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
# Seconds each tree took to build (from the moment it could take the cores) and to test.
declare -A built=() tested=()
mkdir -p "$root/build"

# run_ctest <folder> [quiet]: runs the tree's tests; ctest's output is kept for the summary (and
# shown unless quiet, for a run beside another). Writes "<passed 0/1> <seconds>" to
# build/<folder>.tested, so that it can run in the background.
run_ctest() {
  local name=$1 quiet=${2:-} start=$SECONDS ok=1
  local costs="$root/build/$name/Testing/Temporary/CTestCostData.txt"
  local log="$root/build/$name.ctest.log"
  echo "== build/$name: testing"
  if [[ ! -s $costs && -s $root/tests/costs/$name.txt ]]; then
    mkdir -p "$(dirname "$costs")"
    cp "$root/tests/costs/$name.txt" "$costs"
  fi
  if [[ -n $quiet ]]; then
    (cd "$root/build/$name" && ctest --output-on-failure -j "$(nproc)" --timeout 600) >"$log" 2>&1 || ok=0
  elif ! (cd "$root/build/$name" && ctest --output-on-failure -j "$(nproc)" --timeout 600) 2>&1 | tee "$log"; then
    ok=0
  fi
  # ctest fails through the pipe only with pipefail; a missing summary is a failure too.
  grep -q "100% tests passed" "$log" || ok=0
  echo "$ok $((SECONDS - start))" >"$root/build/$name.tested"
}

# note_tested <folder>: files the outcome run_ctest wrote.
note_tested() {
  local name=$1 ok=0 seconds=0
  read -r ok seconds <"$root/build/$name.tested" 2>/dev/null || ok=0
  [[ $ok == 1 ]] || failed=1
  tested[$name]=$seconds
  runs+=("$name")
}

run_tests() {
  run_ctest "$1"
  note_tested "$1"
}

# The trees built behind the first one, in this order, at the lowest priority.
later=(rel tsan fuzz)
declare -A options=(
  [rel]="-DCMAKE_BUILD_TYPE=Release -DQUILVANE_UI=ON"
  [tsan]="-DCMAKE_BUILD_TYPE=Debug -DQUILVANE_TSAN=ON -DQUILVANE_UI=OFF"
  [fuzz]="${fuzz_tree_options[*]}"
)
declare -A targets=([rel]=all [tsan]=all [fuzz]=quilvane_fuzzers)
rm -f "$root"/build/{rel,tsan,fuzz}.built "$root"/build/{test,rel,tsan,fuzz}.tested
build_later() {
  renice -n 19 -p "$BASHPID" >/dev/null
  local name start
  for name in "${later[@]}"; do
    start=$SECONDS
    # shellcheck disable=SC2086  # the options are words
    if build_tree "$name" "${targets[$name]}" ${options[$name]}; then
      echo "ok $((SECONDS - start))" >"$root/build/$name.built"
    else
      echo "failed $((SECONDS - start))" >"$root/build/$name.built"
    fi
  done
}
builder=
# The builds behind run in a process group of their own, which goes with this command however it
# ends (a build left running would race the next run's build of the same tree).
stop_builder() {
  [[ -n $builder ]] && kill -- -"$builder" 2>/dev/null
  return 0
}
trap stop_builder EXIT
trap 'exit 130' INT TERM

# wait_built <folder>: waits for the tree's build; true when it was built.
wait_built() {
  local name=$1 state
  while [[ ! -s $root/build/$name.built ]] && kill -0 "$builder" 2>/dev/null; do
    sleep 1
  done
  read -r state built[$name] <"$root/build/$name.built" 2>/dev/null || state=failed
  [[ $state == ok ]] && return 0
  failed=1
  echo "BUILD FAILED: no tests run" >"$root/build/$name.ctest.log"
  runs+=("$name")
  return 1
}

# test_tree <folder>: waits for the tree's build, then tests it.
test_tree() {
  if wait_built "$1"; then
    run_tests "$1"
  fi
}

# The window trees name QUILVANE_UI: a tree configured by hand without the windows (as for a
# benchmark) must not quietly drop their tests.
start=$SECONDS
if build_tree test all -DCMAKE_BUILD_TYPE=Debug -DQUILVANE_SANITIZE=ON -DQUILVANE_UI=ON; then
  built[test]=$((SECONDS - start))
  set -m
  build_later &
  builder=$!
  set +m
  run_tests test
else
  built[test]=$((SECONDS - start))
  failed=1
  echo "BUILD FAILED: no tests run" >"$root/build/test.ctest.log"
  runs+=("test")
  set -m
  build_later &
  builder=$!
  set +m
fi
test_tree rel
# The ThreadSanitizer rows run beside the load run and are its load: its busy-loops, at the lowest
# priority, only fill the cores those rows leave idle. Without the tree, the loops alone.
tsan_pid=
loop_nice=0
if wait_built tsan; then
  run_ctest tsan quiet &
  tsan_pid=$!
  loop_nice=19
fi
if grep -q "100% tests passed" "$root/build/rel.ctest.log"; then
  echo "== build/rel: the window and adjustment tests on busy cores"
  LOADTEST_LOOP_NICE=$loop_nice bash "$root/scripts/loadtest.sh" "$root/build/rel" 3 2>&1 |
    tee "$root/build/loadtest.log" || failed=1
else
  echo "loadtest: not run, build/rel did not pass" >"$root/build/loadtest.log"
  failed=1
fi
if [[ -n $tsan_pid ]]; then
  wait "$tsan_pid" || true
  cat "$root/build/tsan.ctest.log"
  note_tested tsan
fi
test_tree fuzz
wait "$builder" || true
builder=

# The row times of this run, for the next run's order (ctest keeps them in the tree).
mkdir -p "$root/tests/costs"
for name in "${runs[@]}"; do
  costs="$root/build/$name/Testing/Temporary/CTestCostData.txt"
  [[ -s $costs ]] || continue
  # Only the tree's present rows: ctest keeps the time of a renamed or removed row for good.
  (cd "$root/build/$name" && ctest -N) | sed -n 's/^ *Test *#[0-9]*: //p' >"$root/build/$name.rows"
  # A row's line is its name (which may hold spaces), its runs and its mean time.
  awk 'NR == FNR { keep[$0] = 1; next } /^---/ { failures = 1 }
       { name = $0; sub(/ [^ ]+ [^ ]+$/, "", name) } failures || (name in keep)' \
    "$root/build/$name.rows" "$costs" >"$root/tests/costs/$name.txt"
done

echo
echo "== summary of the load run"
tail -n 1 "$root/build/loadtest.log"
for name in "${runs[@]}"; do
  echo "== summary of build/$name (built in ${built[$name]:-?} s, tested in ${tested[$name]:-0} s)"
  # From ctest's "NN% tests passed" line to its end (the failed tests, the total time).
  sed -n '/tests passed\|BUILD FAILED/,$p' "$root/build/$name.ctest.log"
done
echo "== the whole command took $SECONDS s"
exit "$failed"
