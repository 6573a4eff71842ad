#!/usr/bin/env bash
# Builds the fuzz targets with clang 19 in <build folder> and runs each as a CTest case for
# <seconds> (default: the build's own setting, 10). Exits 77 when clang 19 is missing.
#
#   build_and_run.sh <build folder> [seconds]
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v clang++-19 >/dev/null || ! command -v clang-19 >/dev/null; then
  echo "clang 19 (clang-19, clang++-19) is missing: the fuzz targets are not built"
  exit 77
fi
configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_FUZZ=ON
           -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19)
[[ $# -ge 2 ]] && configure+=(-DKVR_FUZZ_SECONDS="$2")
if command -v ccache >/dev/null; then
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$source_dir" -B "$build" -G Ninja "${configure[@]}"
cmake --build "$build" -j "${JOBS:-$(nproc)}"
cd "$build"
ctest -L fuzz --output-on-failure
