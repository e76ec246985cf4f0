#!/usr/bin/env bash
# Converts a generated 1280x720 25 fps clip with stereo sound (1 minute by default) through
# each profile of the category 新格式 (Modern formats) with velnor-convert and with the ffmpeg
# command-line tool at the same settings, and prints the wall time and output size of both side
# by side, one line per profile.
#
# Usage: bench/modern_formats.sh RELEASE_BUILD_DIR [SECONDS] [PROFILES]
#   RELEASE_BUILD_DIR  a release build that has built velnor-convert
#   SECONDS            the clip's length (60)
#   PROFILES           the profile numbers to run, say "2200 2204" (all of the category)
#
# The ffmpeg side gets what the profile's default choices give the engine: the encoder's speed
# preset (engine/options/EncoderPresets.cpp, the lines of "libx264-default" for H.264), the
# standard quality's rate factor, the sound's codec, bit rate, channels and sample rate.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: modern_formats.sh RELEASE_BUILD_DIR [SECONDS] [PROFILES]}
seconds=${2:-60}
read -r -a profiles <<<"${3:-2200 2201 2202 2203 2204 2205 2206 2207 2208 2209 2210}"
convert="$build/cli/velnor-convert"
RequireBuilt modern_formats "$convert"
RequireCommands modern_formats ffmpeg ffprobe /usr/bin/time

MakeWorkDir modern
clip="$work/clip.mp4"
echo "Generating the 1280x720 25 fps ${seconds} s clip ..."
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 \
  -c:v libx264 -preset ultrafast -crf 16 -c:a aac -b:a 192k "$clip"
cat "$clip" >/dev/null  # warm the page cache
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

# The lines of "libx264-default" as the engine maps them onto the current libx264 wrapper.
x264=(-c:v libx264 -coder 1 -x264-params deblock=true -cmp +chroma
      -partitions i4x4,i8x8,p8x8,b8x8 -motion-est hex -subq 7 -me_range 16 -g 250
      -keyint_min 25 -sc_threshold 40 -i_qfactor 0.71 -b_strategy 1 -qcomp 0.6 -qmin 10
      -qmax 51 -qdiff 4 -bf 3 -refs 3 -direct-pred 1 -trellis 1 -mixed-refs 1 -weightb 1
      -8x8dct 1 -fast-pskip 1 -weightp 2 -crf 23)
x265=(-c:v libx265 -preset veryfast -x265-params log-level=error -crf 28)
svtav1=(-c:v libsvtav1 -preset 10 -crf 35)
vp9=(-c:v libvpx-vp9 -deadline realtime -cpu-used 6 -row-mt 1 -crf 33 -b:v 0)
aac=(-c:a aac -b:a 128k -ac 2 -ar 48000)
opus=(-c:a libopus -b:a 128k -ac 2 -ar 48000)

# The ffmpeg arguments and output extension of a profile.
ffmpeg_args() {
  case $1 in
    2200) args=("${x265[@]}" -tag:v hvc1 "${aac[@]}"); ext=.mp4 ;;
    2201) args=("${x265[@]}" "${aac[@]}"); ext=.mkv ;;
    2202) args=("${svtav1[@]}" "${opus[@]}"); ext=.mkv ;;
    2203) args=("${svtav1[@]}" "${opus[@]}"); ext=.webm ;;
    2204) args=("${vp9[@]}" "${opus[@]}"); ext=.webm ;;
    2205) args=("${x264[@]}" "${aac[@]}"); ext=.mp4 ;;
    2206) args=("${x264[@]}" -c:a flac -ac 2); ext=.mkv ;;
    2207) args=(-vn -c:a libopus -b:a 96k -ac 2 -ar 48000); ext=.opus ;;
    2208) args=(-vn "${aac[@]}"); ext=.m4a ;;
    2209) args=(-vn -c:a flac -ac 2); ext=.flac ;;
    2210) args=(-an -c:v gif -s 480x270 -r 10); ext=.gif ;;
    *) echo "modern_formats: no ffmpeg settings for profile $1" >&2; exit 2 ;;
  esac
}

# Runs a command under /usr/bin/time; prints its wall time in seconds.
timed() {
  local name=$1
  shift
  /usr/bin/time -f "%e" -o "$work/$name.time" "$@" >"$work/$name.out" 2>"$work/$name.err" || {
    echo "modern_formats: $name failed:" >&2
    cat "$work/$name.err" >&2
    exit 1
  }
  cat "$work/$name.time"
}

streams() {  # codec of each stream
  ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | paste -sd+ -
}

printf "%-6s %-22s %9s %9s %7s  %11s %11s %7s\n" profile streams "ours s" "ff s" ratio \
  "ours bytes" "ff bytes" ratio
for p in "${profiles[@]}"; do
  ffmpeg_args "$p"
  ours="$work/ours_$p$ext"
  theirs="$work/ffmpeg_$p$ext"
  t_ours=$(timed "ours_$p" "$convert" --overwrite --profile "$p" -o "$ours" "$clip")
  t_ff=$(timed "ffmpeg_$p" ffmpeg -nostdin -v error -y -i "$clip" "${args[@]}" "$theirs")
  s_ours=$(stat -c %s "$ours")
  s_ff=$(stat -c %s "$theirs")
  awk -v p="$p" -v st="$(streams "$ours")" -v to="$t_ours" -v tf="$t_ff" -v so="$s_ours" \
      -v sf="$s_ff" 'BEGIN {
    printf "%-6s %-22s %9.2f %9.2f %7.3f  %11d %11d %7.3f\n", p, st, to, tf, to / tf, so, sf, so / sf
  }'
done
echo "(one run each, wall seconds; ratio: velnor-convert / ffmpeg)"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
