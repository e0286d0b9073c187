#!/usr/bin/env bash
# Builds Quilvane (release) and starts it, with a simulated wall of four second-generation
# displays on 127.0.0.11-14 (control port 1024) as its peer; the build tree's simulated camera
# photographs that wall, which the simulator serves on 127.0.0.11:1025. Set QUILVANE_NO_SIM=1 to
# start the program alone, e.g. on a network with real displays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
sim_pid=""
if [ "${QUILVANE_NO_SIM:-0}" != "1" ]; then
  "$build/bin/quilvane-sim" --model 4 --count 4 --address 127.0.0.11 --scene-port 1025 &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM
  export QUILVANE_SIM_SCENE=127.0.0.11:1025
fi
"$build/bin/Quilvane" "$@"
