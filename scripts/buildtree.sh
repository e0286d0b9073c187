# Sourced by the test and fuzz commands: configures and builds one build tree of the project.
# build_tree <folder below build/> <target or "all"> <cmake options...>
# Output of the build goes to build/<folder>.log; the tail is shown when the build fails.
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# The build trees and the worktrees share one compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

build_tree() {
  local name=$1 target=$2
  shift 2
  local build="$root/build/$name" log="$root/build/$name.log"
  mkdir -p "$root/build"
  echo "== build/$name: building ($*)"
  if ! { cmake -S "$root" -B "$build" "$@" && cmake --build "$build" -j "$(nproc)" --target "$target"; } >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "== build/$name: BUILD FAILED (whole output in build/$name.log)"
    return 1
  fi
}

fuzz_tree_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  -DQUILVANE_FUZZ=ON -DQUILVANE_UI=OFF -DQUILVANE_TESTS=OFF -DQUILVANE_WERROR=ON)
