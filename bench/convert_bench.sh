#!/usr/bin/env bash
# Times velnor-convert against the ffmpeg command-line tool with the same encoder settings on
# a generated 1280x720 25 fps 20 s clip with stereo audio, side by side in one run.
#
# Usage: bench/convert_bench.sh RELEASE_BUILD_DIR [ROUNDS] [CASES]
#   RELEASE_BUILD_DIR  a release build that has built velnor-convert and make_convert_clip
#   ROUNDS             each variant runs this often, interleaved; the best wall time counts and
#                      the highest peak memory (3); the ratio of each round's pair of runs gives
#                      the spread
#   CASES              the cases to run, say "a d" ("a b c d")
#
# Cases:
#   a  MPEG-4 816 kbit/s, tag XVID + MP3 128 kbit/s 44.1 kHz into AVI
#   b  libx264 1200 kbit/s with the "libx264-default" preset + MP3 into MP4 (ffmpeg gets the
#      preset's lines as the current libx264 options)
#   c  MP3 128 kbit/s 44.1 kHz, audio only
#   d  four jobs of (a): velnor-convert -j 2 against four ffmpeg runs one after the other
# Goals: a at most 0.85x ffmpeg's wall time, d at most 0.65x, b and c at most 1.05x; peak
# memory at most 1.3x per task converting at once (velnor-convert's peak in d is divided by 2).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: convert_bench.sh RELEASE_BUILD_DIR [ROUNDS] [CASES]}
rounds=${2:-3}
read -r -a cases <<<"${3:-a b c d}"
convert="$build/cli/velnor-convert"
make_clip="$build/bench/make_convert_clip"
RequireBuilt convert_bench "$convert" "$make_clip"
RequireCommands convert_bench ffmpeg /usr/bin/time

MakeWorkDir convert
clip="$work/clip.mp4"
echo "Generating the 1280x720 25 fps 20 s clip ..."
"$make_clip" "$clip" 20 1280 720
cat "$clip" >/dev/null  # warm the page cache
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- the commands, with the same settings on both sides ---
avi_x=(-x vcodec=mpeg4 -x b=816000 -x vtag=XVID -x acodec=libmp3lame -x ab=128000 -x ar=44100)
avi_f=(-c:v mpeg4 -b:v 816000 -vtag XVID -c:a libmp3lame -b:a 128000 -ar 44100)
x264_x=(-x vcodec=libx264 -x vpre=libx264-default -x b=1200000 -x acodec=libmp3lame
        -x ab=128000 -x ar=44100)
# The lines of "libx264-default" as the engine maps them onto the current libx264 wrapper.
x264_f=(-c:v libx264 -b:v 1200000 -coder 1 -x264-params deblock=true -cmp +chroma
        -partitions i4x4,i8x8,p8x8,b8x8 -motion-est hex -subq 7 -me_range 16 -g 250
        -keyint_min 25 -sc_threshold 40 -i_qfactor 0.71 -b_strategy 1 -qcomp 0.6 -qmin 10
        -qmax 51 -qdiff 4 -bf 3 -refs 3 -direct-pred 1 -trellis 1 -mixed-refs 1 -weightb 1
        -8x8dct 1 -fast-pskip 1 -weightp 2 -c:a libmp3lame -b:a 128000 -ar 44100)
mp3_x=(-x vn=1 -x acodec=libmp3lame -x ab=128000 -x ar=44100)
mp3_f=(-vn -c:a libmp3lame -b:a 128000 -ar 44100)

ours_a() { "$convert" --overwrite -o "$work/a_ours.avi" "${avi_x[@]}" "$clip"; }
ffmpeg_a() { ffmpeg -nostdin -v error -y -i "$clip" "${avi_f[@]}" "$work/a_ffmpeg.avi"; }
ours_b() { "$convert" --overwrite -o "$work/b_ours.mp4" "${x264_x[@]}" "$clip"; }
ffmpeg_b() { ffmpeg -nostdin -v error -y -i "$clip" "${x264_f[@]}" "$work/b_ffmpeg.mp4"; }
ours_c() { "$convert" --overwrite -o "$work/c_ours.mp3" "${mp3_x[@]}" "$clip"; }
ffmpeg_c() { ffmpeg -nostdin -v error -y -i "$clip" "${mp3_f[@]}" "$work/c_ffmpeg.mp3"; }
ours_d() {
  "$convert" --overwrite -j 2 -d "$work/d_ours" --ext .avi "${avi_x[@]}" \
    "$clip" "$work/clip2.mp4" "$work/clip3.mp4" "$work/clip4.mp4"
}
ffmpeg_d() {
  local i
  for i in 1 2 3 4; do
    ffmpeg -nostdin -v error -y -i "$clip" "${avi_f[@]}" "$work/d_ffmpeg_$i.avi"
  done
}
for i in 2 3 4; do ln -s "$clip" "$work/clip$i.mp4"; done

# Runs a variant under /usr/bin/time; keeps its best wall time, its best processor time (user +
# system, which other load on the machine disturbs less) and its highest peak memory.
declare -A wall cpu peak round_wall
measure() {
  local v=$1 out="$work/time.txt"
  /usr/bin/time -f "%e %M %U %S" -o "$out" bash -c "$(declare -f "$v"); $(declare -p work clip convert avi_x avi_f x264_x x264_f mp3_x mp3_f); $v" >/dev/null 2>"$work/$v.err" || {
    echo "convert_bench: $v failed:" >&2
    cat "$work/$v.err" >&2
    exit 1
  }
  read -r t m u s <"$out"
  round_wall[$v,$r]=$t
  if [[ -z "${wall[$v]:-}" ]] || awk -v a="$t" -v b="${wall[$v]}" 'BEGIN { exit !(a < b) }'; then
    wall[$v]=$t
  fi
  local c
  c=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
  if [[ -z "${cpu[$v]:-}" ]] || awk -v a="$c" -v b="${cpu[$v]}" 'BEGIN { exit !(a < b) }'; then
    cpu[$v]=$c
  fi
  if [[ -z "${peak[$v]:-}" || $m -gt ${peak[$v]} ]]; then peak[$v]=$m; fi
}

for ((r = 1; r <= rounds; r++)); do
  echo "Round $r of $rounds ..."
  for c in "${cases[@]}"; do  # interleaved, so that load changes hit both sides
    measure "ours_$c"
    measure "ffmpeg_$c"
  done
done

describe() {  # codec, tag, bit rate of each stream of a file
  ffprobe -v error -show_entries stream=codec_name,codec_tag_string,bit_rate,sample_rate \
    -of csv=p=0 "$1" | tr '\n' ' '
}
echo
echo "Outputs (codec, tag, bit rate, sample rate per stream):"
for f in a_ours.avi a_ffmpeg.avi b_ours.mp4 b_ffmpeg.mp4 c_ours.mp3 c_ffmpeg.mp3; do
  [[ -f "$work/$f" ]] && printf "  %-14s %s\n" "$f" "$(describe "$work/$f")"
done

echo
printf "%-4s %8s %8s %7s %13s %5s %6s  %8s %8s %7s  %8s %8s %7s %6s\n" case "ours s" "ff s" ratio \
  "round ratios" goal "" "ours cpu" "ff cpu" ratio "ours MiB" "ff MiB" ratio goal
for c in "${cases[@]}"; do
  goal=1.05
  tasks=1
  if [[ $c == a ]]; then goal=0.85; fi
  if [[ $c == d ]]; then goal=0.65; tasks=2; fi
  # The spread: ours / ffmpeg of each round's pair of runs.
  ratios=""
  for ((r = 1; r <= rounds; r++)); do
    ratios+="${round_wall[ours_$c,$r]} ${round_wall[ffmpeg_$c,$r]} "
  done
  awk -v c="$c" -v ow="${wall[ours_$c]}" -v fw="${wall[ffmpeg_$c]}" -v oc="${cpu[ours_$c]}" \
      -v fc="${cpu[ffmpeg_$c]}" -v om="${peak[ours_$c]}" -v fm="${peak[ffmpeg_$c]}" -v g="$goal" \
      -v n="$tasks" -v pairs="$ratios" 'BEGIN {
    wr = ow / fw; cr = oc / fc; mr = (om / n) / fm
    k = split(pairs, p, " "); lo = 1e9; hi = 0
    for (i = 1; i < k; i += 2) { x = p[i] / p[i + 1]; if (x < lo) lo = x; if (x > hi) hi = x }
    printf "%-4s %8.2f %8.2f %7.3f %6.3f-%-6.3f %5.2f %6s  %8.2f %8.2f %7.3f  %8.1f %8.1f %7.3f %6s\n", \
      c, ow, fw, wr, lo, hi, g, (wr <= g ? "met" : "MISSED"), oc, fc, cr, om / 1024, fm / 1024, \
      mr, (mr <= 1.3 ? "met" : "MISSED")
  }'
done
echo "(best wall times of $rounds rounds and their ratio; round ratios: lowest and highest ratio"
echo " of one round's pair of runs; cpu: user + system seconds; memory ratio of d:"
echo " velnor-convert's peak / 2 tasks at once, against one ffmpeg run)"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
