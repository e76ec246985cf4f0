#!/usr/bin/env bash
# Times velnor-probe against ffprobe over the same freshly generated media files.
#
# Usage: bench/probe_bench.sh RELEASE_BUILD_DIR [COUNT] [ROUNDS]
#   RELEASE_BUILD_DIR  a release build that has built velnor-probe and make_probe_files
#   COUNT              number of files (300)
#   ROUNDS             each variant is timed this often, the best time counts (3)
#
# Variants, all over the same files, with warm page cache, output to /dev/null:
#   ours, one process   velnor-probe FILE1 ... FILEn      (how the tool is meant to be used)
#   ours, per file      velnor-probe FILE, n processes    (like for like with ffprobe)
#   ffprobe, per file   ffprobe -v quiet -show_format -show_streams FILE, n processes
#                       (ffprobe takes one input per run)
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: probe_bench.sh RELEASE_BUILD_DIR [COUNT] [ROUNDS]}
count=${2:-300}
rounds=${3:-3}
probe="$build/cli/velnor-probe"
make_files="$build/bench/make_probe_files"
RequireBuilt probe_bench "$probe" "$make_files"
RequireCommands probe_bench ffprobe

MakeWorkDir probe

echo "Generating $count files ..."
"$make_files" "$work" "$count"
files=("$work"/probe_*)
du -sh "$work" | awk '{print "  total size " $1}'
cat "${files[@]}" >/dev/null  # warm the page cache for every variant

# Sanity: both tools read every file.
"$probe" "${files[@]}" >/dev/null || { echo "probe_bench: velnor-probe failed on a file" >&2; exit 1; }
for f in "${files[@]}"; do
  ffprobe -v quiet -show_format -show_streams "$f" >/dev/null
done

now_ns() { date +%s%N; }

ours_one() { "$probe" "${files[@]}" >/dev/null; }
ours_each() { for f in "${files[@]}"; do "$probe" "$f" >/dev/null; done; }
ffprobe_each() {
  for f in "${files[@]}"; do ffprobe -v quiet -show_format -show_streams "$f" >/dev/null; done
}

declare -A best
variants=(ours_one ours_each ffprobe_each)
for ((r = 1; r <= rounds; r++)); do
  for v in "${variants[@]}"; do  # interleaved, so that load changes hit every variant
    t0=$(now_ns)
    "$v"
    t=$(($(now_ns) - t0))
    if [[ -z "${best[$v]:-}" || $t -lt ${best[$v]} ]]; then best[$v]=$t; fi
  done
done

ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "Best of $rounds rounds over $count files (wall time):"
printf '  %-40s %10s ms\n' "velnor-probe, one process, all files" "$(ms "${best[ours_one]}")"
printf '  %-40s %10s ms\n' "velnor-probe, one process per file" "$(ms "${best[ours_each]}")"
printf '  %-40s %10s ms\n' "ffprobe, one process per file" "$(ms "${best[ffprobe_each]}")"
echo "Ratios (ours / ffprobe, goal <= 1.1):"
printf '  %-40s %10s\n' "per file vs per file (like for like)" \
  "$(ratio "${best[ours_each]}" "${best[ffprobe_each]}")"
printf '  %-40s %10s\n' "one process vs per file" \
  "$(ratio "${best[ours_one]}" "${best[ffprobe_each]}")"
