#!/usr/bin/env bash
# Scale curve of peer_bench: the unit square at uniform targets, Gmsh's
# Frontal-Delaunay algorithm and this project's remesh + relax, one process
# per row, so that each row's peak memory is its own whole process (a fresh
# process holds about 20 MB before meshing). Prints one markdown table;
# compare rows of one run only.
#   bash scripts/peer-scale.sh                 h = 0.01 0.005 0.002 0.00107, coarse input
#   H_LIST="0.01 0.005" INPUT=fine bash scripts/peer-scale.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TARNIX_BUILD_DIR:-build/release}

bash scripts/install-deps.sh libgmsh-dev
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNIX_BUILD_BENCHMARKS=ON \
  -DTARNIX_BUILD_PEER_BENCHMARK=ON > /dev/null
cmake --build "$build" --target peer_bench -j"$(nproc)" > /dev/null
program=$(find "$build" -type f -name peer_bench -perm -u+x | head -n 1)

echo "| h | mesher | triangles | seconds | triangles/s | peak MB | KB per triangle |"
echo "|---|---|---:|---:|---:|---:|---:|"
for h in ${H_LIST:-0.01 0.005 0.002 0.00107}; do
  for only in "Gmsh" "${INPUT:-coarse}: remesh + relax"; do
    log=$(mktemp)
    /usr/bin/time -f "peak %M" "$program" --reps 1 --h "$h" --case "square uniform" \
      --only "$only" > "$log" 2>&1 || true
    row=$(grep '^| square' "$log" | tail -n 1)
    mesher=$(echo "$row" | cut -d'|' -f3 | sed 's/^ *//; s/ *$//')
    tris=$(echo "$row" | cut -d'|' -f4 | tr -d ' ')
    ms=$(echo "$row" | cut -d'|' -f5 | tr -d ' ')
    kb=$(grep '^peak' "$log" | awk '{print $2}')
    rm -f "$log"
    awk -v h="$h" -v p="$mesher" -v t="$tris" -v ms="$ms" -v kb="$kb" 'BEGIN {
      printf "| %s | %s | %d | %.2f | %.0f | %.0f | %.2f |\n", h, p, t, ms / 1000,
             t / (ms / 1000), kb / 1024, kb / t }'
  done
done
