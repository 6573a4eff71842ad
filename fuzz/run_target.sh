#!/usr/bin/env bash
# Runs one fuzz target over its seeds for a while; a crash, a leak or a hang fails.
#
#   run_target.sh <target> <work folder> <seconds> <dictionary or ""> <seed folder>...
#
# A seed folder "testdata:<sub>" is <sub> of the shared test data ($KIVORA_TESTDATA, else
# ../shared/testdata beside the source tree); one that is absent is left out. What the run
# finds goes to the work folder, emptied first, so that the seed folders stay as they are.
set -euo pipefail
target=$1 work=$2 seconds=$3 dict=$4
shift 4
source_dir=$(cd "$(dirname "$0")/.." && pwd)
testdata=${KIVORA_TESTDATA:-$source_dir/../shared/testdata}

seeds=()
for seed in "$@"; do
  [[ $seed == testdata:* ]] && seed=$testdata/${seed#testdata:}
  if [[ -d $seed ]]; then seeds+=("$seed"); else echo "no seeds in $seed"; fi
done
rm -rf "$work"
mkdir -p "$work/corpus"
options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$work/")
[[ -n $dict ]] && options+=(-dict="$dict")
exec "$target" "${options[@]}" "$work/corpus" "${seeds[@]}"
