#!/usr/bin/env bash
# Converts a long input with velnor-convert and samples its memory while it runs: what a task
# holds must not grow with the length of its input. The input is made with the ffmpeg tool's
# lavfi sources at a small size (moving test pictures and a tone), so that the run is long in
# media time but short in processor time.
#
# Usage: bench/long_memory.sh BUILD_DIR [MINUTES] [PROFILE]
#   BUILD_DIR  a build that has built velnor-convert (a release build gives the figures that
#              count; under the sanitizers the resident memory is larger but must stay flat too)
#   MINUTES    length of the input, default 120
#   PROFILE    the velnor-convert profile number, default 300 (MPEG-4 + MP3 in AVI)
#
# Every 2 s the resident size (VmRSS) of velnor-convert is sampled. The lines show the samples
# of each tenth of the run; the last line compares the largest sample of the last half with the
# largest of the first half: the run passes when it grew by at most 10 % and 8 MiB. Exit status
# 1 when it grew more, 2 when something needed is missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: long_memory.sh BUILD_DIR [MINUTES] [PROFILE]}
minutes=${2:-120}
profile=${3:-300}
convert="$build/cli/velnor-convert"
RequireBuilt long_memory "$convert"
RequireCommands long_memory ffmpeg

MakeWorkDir long-memory
seconds=$((minutes * 60))
input="$work/long.mkv"
echo "Generating the ${minutes}-minute 160x120 input ..."
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" \
  -c:v libx264 -preset ultrafast -g 250 -c:a libmp3lame -b:a 64k "$input"
echo "input: $(du -h "$input" | cut -f1), load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

samples="$work/samples.txt"
: >"$samples"
mkdir -p "$work/out"
start=$(date +%s)
"$convert" --profile "$profile" --overwrite -d "$work/out" "$input" >"$work/convert.log" 2>&1 &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [[ -n $rss ]] && echo "$(($(date +%s) - start)) $rss" >>"$samples"
  sleep 2
done
status=0
wait "$pid" || status=$?
elapsed=$(($(date +%s) - start))
tail -n 2 "$work/convert.log"
if [[ $status -ne 0 ]]; then
  echo "long_memory: velnor-convert ended with status $status" >&2
  exit 1
fi
count=$(wc -l <"$samples")
if [[ $count -lt 10 ]]; then
  echo "long_memory: only $count samples in ${elapsed} s; nothing to compare" >&2
  exit 2
fi

# The samples of each tenth of the run, then the two halves compared.
awk -v n="$count" -v minutes="$minutes" -v elapsed="$elapsed" '
  { t[NR] = $1; r[NR] = $2 }
  END {
    printf "%d samples over %d s converting %d minutes of input\n", n, elapsed, minutes
    printf "%-12s %12s %12s\n", "part of run", "lowest MiB", "highest MiB"
    for (p = 0; p < 10; p++) {
      lo = 1e18; hi = 0
      for (i = int(p * n / 10) + 1; i <= int((p + 1) * n / 10); i++) {
        if (r[i] < lo) lo = r[i]
        if (r[i] > hi) hi = r[i]
      }
      printf "%3d-%3d %%    %12.1f %12.1f\n", p * 10, (p + 1) * 10, lo / 1024, hi / 1024
    }
    first = 0; second = 0
    for (i = 1; i <= n; i++) {
      if (i <= n / 2 && r[i] > first) first = r[i]
      if (i > n / 2 && r[i] > second) second = r[i]
    }
    grown = second - first
    flat = grown <= first / 10 && grown <= 8192
    printf "largest resident size: first half %.1f MiB, second half %.1f MiB, grown %.1f MiB: %s\n",
      first / 1024, second / 1024, grown / 1024, flat ? "flat" : "GROWING"
    exit flat ? 0 : 1
  }' "$samples"
