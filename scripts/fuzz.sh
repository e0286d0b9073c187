#!/usr/bin/env bash
# Fuzzes the parsers of outside input: scripts/fuzz.sh [<harness>|all] [seconds each, default 60]
# Harnesses are tests/fuzz/<harness>.cpp. New interesting inputs go to build/fuzz/found/<harness>/
# (copy the useful ones to tests/fuzz/corpus/<harness>/); a crash leaves its input in
# build/fuzz/crashes/<harness>/ and makes the command fail.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
seconds=${2:-60}
bash "$root/scripts/deps.sh"
source "$root/scripts/buildtree.sh"
build_tree fuzz quilvane_fuzzers "${fuzz_tree_options[@]}"

if [ "$which" = all ]; then
  harnesses=()
  for source in "$root"/tests/fuzz/*.cpp; do
    harnesses+=("$(basename "$source" .cpp)")
  done
else
  harnesses=("$which")
fi
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for harness in "${harnesses[@]}"; do
  binary="$root/build/fuzz/bin/fuzz_$harness"
  [ -x "$binary" ] || { echo "no harness $harness"; exit 2; }
  found="$root/build/fuzz/found/$harness"
  crashes="$root/build/fuzz/crashes/$harness"
  mkdir -p "$found" "$crashes"
  echo "== fuzzing $harness for ${seconds}s"
  # The found folder first: new inputs land there; the project's corpus is only read.
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$found" "$root/tests/fuzz/corpus/$harness"; then
    echo "== $harness: CRASH, reproducer in $crashes/"
    status=1
  fi
done
exit "$status"
