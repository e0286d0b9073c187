#!/usr/bin/env bash
# Builds Quilvane (release) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILVANE_TESTS=OFF >/dev/null
cmake --build "$root/build/release" -j "$(nproc)"
exec "$root/build/release/bin/Quilvane" "$@"
