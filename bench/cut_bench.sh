#!/usr/bin/env bash
# Times a cut of 10 s at the 9th minute of a 10-minute clip with velnor-convert --start
# against the ffmpeg tool seeking before its input (-ss before -i), with the same encoder
# settings, and measures the cut's accuracy on five inputs of different key-picture spacing.
#
# Usage: bench/cut_bench.sh RELEASE_BUILD_DIR [ROUNDS]
#   RELEASE_BUILD_DIR  a release build that has built velnor-convert
#   ROUNDS             each side runs this often, interleaved (5); best and median wall times
#
# The clip is 320x240 25 fps H.264 (a key picture every 250 pictures) + AAC stereo, made with
# the ffmpeg tool's lavfi sources. The accuracy inputs are 60 s of 160x120 pictures whose
# brightness is 4 times their number modulo 64 (steps the coder's rounding cannot blur), with
# a 1 kHz tone; each is cut from 37.36 s for
# 5.08 s (pictures 934 to 1060) and the output's first picture number, its picture count, its
# length and its sound's length are read back with the ffmpeg tool.
# Goal: velnor-convert's time at most 1.2x the ffmpeg tool's; the first picture the one at the
# start and the length the cut's (both within one picture), the sound within 20 ms.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: cut_bench.sh RELEASE_BUILD_DIR [ROUNDS]}
rounds=${2:-5}
convert="$build/cli/velnor-convert"
RequireBuilt cut_bench "$convert"
RequireCommands cut_bench ffmpeg ffprobe python3

MakeWorkDir cut
clip="$work/clip.mp4"
echo "Generating the 10-minute 320x240 clip ..."
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=600 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=600 \
  -c:v libx264 -preset veryfast -g 250 -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 "$clip"
cat "$clip" >/dev/null  # warm the page cache
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

enc_x=(-x vcodec=mpeg4 -x b=816000 -x acodec=libmp3lame -x ab=128000 -x ar=44100)
enc_f=(-c:v mpeg4 -b:v 816000 -c:a libmp3lame -b:a 128000 -ar 44100)
ours() { "$convert" --overwrite -o "$work/ours.avi" --start 9:00 --duration 10 "${enc_x[@]}" "$clip" >/dev/null; }
theirs() { ffmpeg -nostdin -v error -y -ss 540 -i "$clip" -t 10 "${enc_f[@]}" "$work/ffmpeg.avi"; }

# Seconds of wall time of one run of the function $1.
timed() {
  local start end
  start=$(date +%s.%N)
  "$1"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

ours_times=()
theirs_times=()
for ((r = 1; r <= rounds; r++)); do
  o=$(timed ours)
  t=$(timed theirs)
  ours_times+=("$o")
  theirs_times+=("$t")
  printf 'round %d: velnor-convert %.3f s  ffmpeg -ss %.3f s  ratio %.2f\n' "$r" "$o" "$t" \
    "$(echo "$o / $t" | bc -l)"
done
python3 - "${ours_times[*]}" "${theirs_times[*]}" <<'PY'
import statistics, sys
ours = [float(x) for x in sys.argv[1].split()]
theirs = [float(x) for x in sys.argv[2].split()]
print(f"best:   velnor-convert {min(ours):.3f} s  ffmpeg -ss {min(theirs):.3f} s  "
      f"ratio {min(ours) / min(theirs):.2f} (goal <= 1.20)")
print(f"median: velnor-convert {statistics.median(ours):.3f} s  ffmpeg -ss "
      f"{statistics.median(theirs):.3f} s  ratio {statistics.median(ours) / statistics.median(theirs):.2f}")
PY

# --- accuracy ---
# The number of every picture of a file (its brightness), one per line.
picture_numbers() {
  ffmpeg -nostdin -v error -i "$1" -map 0:v:0 -f rawvideo -pix_fmt gray - |
    python3 -c '
import sys
data = sys.stdin.buffer.read()
size = 160 * 120
for i in range(0, len(data) - size + 1, size):
    frame = data[i:i + size]
    # The middle of the picture, away from any edge the coder blurs.
    rows = [frame[y * 160 + 40:y * 160 + 120] for y in range(30, 90)]
    print(round(sum(sum(r) for r in rows) / (60 * 80 * 4)) % 64)'
}
sound_seconds() {
  ffmpeg -nostdin -v error -i "$1" -map 0:a:0 -f s16le -ac 1 -ar 48000 - | wc -c |
    awk '{ printf "%.4f", $1 / 96000 }'
}

first=934
count=127
printf '\n%-28s %12s %10s %10s %10s\n' "input (key-picture spacing)" "first pic" "pictures" "length s" "sound s"
for spacing in "1:all key pictures" "12:every 12" "50:every 50, B" "250:every 250, B" "600:every 600, B"; do
  gop=${spacing%%:*}
  name=${spacing#*:}
  input="$work/acc_$gop.mkv"
  ffmpeg -nostdin -v error -f lavfi -i "color=c=black:size=160x120:rate=25:duration=60,format=gray,geq=lum='mod(N,64)*4',format=yuv420p" \
    -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=60 \
    -c:v libx264 -qp 0 -g "$gop" -keyint_min "$gop" -sc_threshold 0 -bf $([[ $gop == 1 || $gop == 12 ]] && echo 0 || echo 2) \
    -c:a aac -ac 2 "$input"
  out="$work/acc_$gop.avi"
  "$convert" --overwrite -o "$out" --start 37.36 --duration 5.08 -x vcodec=mpeg4 -x qscale=1 \
    -x acodec=pcm_s16le "$input" >/dev/null
  mapfile -t numbers < <(picture_numbers "$out")
  got=$(( (numbers[0] - first % 64 + 96) % 64 - 32 + first ))
  length=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$out")
  printf '%-28s %8d (%+d) %6d (%+d) %10.3f %10.4f\n' "$name" "$got" $((got - first)) \
    "${#numbers[@]}" $((${#numbers[@]} - count)) "$(echo "${#numbers[@]} / 25" | bc -l)" \
    "$(sound_seconds "$out")"
  [[ $length == "${#numbers[@]}" ]] || echo "  (ffprobe counts $length pictures)"
done
echo "wanted: first picture $first, $count pictures, 5.080 s, sound 5.080 s"
