#!/usr/bin/env bash
# Builds and runs every benchmark, one table per benchmark program: the
# Google Benchmark programs and peer_bench, the comparison with Gmsh (needs
# libgmsh-dev, installed when that program is asked for; PEER_BENCH_REPS
# runs per row, 3 by default). Pass a regular expression to run only some
# programs, e.g. `bash scripts/bench.sh 'pipeline|frontal'` or
# `bash scripts/bench.sh peer`.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TARNIX_BUILD_DIR:-build/release}
filter=${1:-.}

extra=()
[[ peer_bench =~ $filter ]] && extra+=(libgmsh-dev)
bash scripts/install-deps.sh "${extra[@]}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNIX_BUILD_BENCHMARKS=ON \
  -DTARNIX_BUILD_PEER_BENCHMARK=ON > /dev/null
cmake --build "$build" -j"$(nproc)" > "$build/bench-build.log" ||
  { cat "$build/bench-build.log"; exit 1; }

for program in $(find "$build" -type f -name '*_bench' -perm -u+x | sort); do
  name=$(basename "$program")
  [[ $name =~ $filter ]] || continue
  echo "== $name"
  if [[ $name == peer_bench ]]; then
    "$program" --reps "${PEER_BENCH_REPS:-3}" 2>/dev/null
  else
    "$program" --benchmark_counters_tabular=true 2>/dev/null
  fi
done
