#!/usr/bin/env bash
# Builds Quilvane (release) and starts it, with a simulated wall of four displays on
# 127.0.0.11-14 (control port 1024) as its peer. The wall plays model type 4 (OV-32PA, the
# connection dialog's default model); QUILVANE_SIM_MODEL=N plays another type (1-34), and
# QUILVANE_SIM_SERIAL=1 also puts the wall on an RS-232C chain behind a pseudo-terminal that the
# program finds as COM1. The simulator serves the wall on 127.0.0.11:1025 to the build tree's
# simulated camera and Spyder meters (QUILVANE_SIM_SCENE). Set QUILVANE_NO_SIM=1 to start the
# program alone, e.g. on a network with real displays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
sim_pid=""
sim_out=""
if [ "${QUILVANE_NO_SIM:-0}" != "1" ]; then
  sim_args=(--model "${QUILVANE_SIM_MODEL:-4}" --count 4 --address 127.0.0.11 --scene-port 1025)
  if [ "${QUILVANE_SIM_SERIAL:-0}" = "1" ]; then
    sim_args+=(--serial)
  fi
  sim_out=$(mktemp)
  "$build/bin/quilvane-sim" "${sim_args[@]}" >"$sim_out" &
  sim_pid=$!
  trap 'kill "$sim_pid" 2>/dev/null || true; rm -f "$sim_out"' EXIT
  trap 'exit 130' INT TERM
  # The simulator prints its serial line, if any, before "ready".
  for _ in $(seq 100); do
    grep -q '^ready$' "$sim_out" && break
    kill -0 "$sim_pid" 2>/dev/null || { echo "quilvane-sim did not start" >&2; exit 1; }
    sleep 0.1
  done
  serial=$(sed -n 's/^serial //p' "$sim_out")
  if [ -n "$serial" ]; then
    export QUILVANE_COM1="$serial"
  fi
  export QUILVANE_SIM_SCENE=127.0.0.11:1025
  # The demo keeps its settings apart from a real wall's (one folder per simulated model type),
  # and its first start opens the connection dialog on the simulated wall.
  if [ -z "${QUILVANE_CONFIG_DIR:-}" ]; then
    export QUILVANE_CONFIG_DIR="$build/demo-settings-${QUILVANE_SIM_MODEL:-4}"
    bash "$root/scripts/demosettings.sh" "$QUILVANE_CONFIG_DIR" "${QUILVANE_SIM_MODEL:-4}"
  fi
fi
"$build/bin/Quilvane" "$@"
