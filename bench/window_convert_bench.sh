#!/usr/bin/env bash
# Times converting the same four-job list from the window (velnor --convert, offscreen) and with
# velnor-convert, and the ffmpeg command-line tool for the same four jobs, side by side.
#
# Usage: bench/window_convert_bench.sh RELEASE_BUILD_DIR [ROUNDS] [SECONDS]
#   RELEASE_BUILD_DIR  a release build that has built velnor, velnor-convert and
#                      make_convert_clip
#   ROUNDS             each variant runs this often, interleaved; the best times count (3)
#   SECONDS            length of each generated 640x360 25 fps input clip (10)
#
# Both of ours convert with the first format of the catalogue (profile 100) and its default
# choices, two jobs at once. ffmpeg gets the codecs and rates that profile gives (read from our
# own output) and runs the four jobs two at a time as well.
# Goal: the window's wall time at most 1.05x velnor-convert's.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: window_convert_bench.sh RELEASE_BUILD_DIR [ROUNDS] [SECONDS]}
rounds=${2:-3}
seconds=${3:-10}
velnor="$build/app/velnor"
convert="$build/cli/velnor-convert"
make_clip="$build/bench/make_convert_clip"
RequireBuilt window_convert_bench "$velnor" "$convert" "$make_clip"
RequireCommands window_convert_bench /usr/bin/time

MakeWorkDir window
echo "Generating four 640x360 25 fps ${seconds} s clips ..."
for i in 1 2 3 4; do "$make_clip" "$work/clip$i.mp4" "$seconds" 640 360; done
cat "$work"/clip*.mp4 >/dev/null  # warm the page cache

# The window keeps option.ini beside its executable: a copy of the program in a folder of its
# own, with two jobs at once, overwriting, no completion action and its own output folder.
mkdir -p "$work/app" "$work/win_out"
cp "$velnor" "$work/app/velnor"
cat >"$work/app/option.ini" <<INI
[OutPath]
OutPath=$work/win_out
[Skin]
SetSkin=0
[Options]
Thread_Count=2
After_Done=3
Thread_Priority=3
Overwrite_File=1
Show_Preview=0
INI
export QT_QPA_PLATFORM=offscreen
export HOME="$work"

ours_window() {
  rm -rf "$work/win_out"/*
  "$work/app/velnor" --convert "$work"/clip1.mp4 "$work"/clip2.mp4 "$work"/clip3.mp4 "$work"/clip4.mp4
}
ours_cli() {
  rm -rf "$work/cli_out"
  mkdir -p "$work/cli_out"
  "$convert" --overwrite -j 2 --profile=100 -d "$work/cli_out" \
    "$work"/clip1.mp4 "$work"/clip2.mp4 "$work"/clip3.mp4 "$work"/clip4.mp4
}
# Filled in from the profile's own output after the first window run.
ff_args=()
ffmpeg_tool() {
  local i
  for pair in "1 2" "3 4"; do
    for i in $pair; do
      ffmpeg -nostdin -v error -y -i "$work/clip$i.mp4" "${ff_args[@]}" "$work/ff_$i.$ext" &
    done
    wait
  done
}

declare -A wall cpu
measure() {
  local v=$1 out="$work/time.txt"
  /usr/bin/time -f "%e %U %S" -o "$out" bash -c "$(declare -f "$v"); $(declare -p work convert ff_args ext 2>/dev/null); $v" \
    >"$work/$v.out" 2>"$work/$v.err" || {
    echo "window_convert_bench: $v failed:" >&2
    tail -20 "$work/$v.err" >&2
    exit 1
  }
  read -r t u s <"$out"
  local c
  c=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
  if [[ -z "${wall[$v]:-}" ]] || awk -v a="$t" -v b="${wall[$v]}" 'BEGIN { exit !(a < b) }'; then
    wall[$v]=$t
  fi
  if [[ -z "${cpu[$v]:-}" ]] || awk -v a="$c" -v b="${cpu[$v]}" 'BEGIN { exit !(a < b) }'; then
    cpu[$v]=$c
  fi
}

describe() {  # codec, size or rate, bit rate of each stream of a file
  ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,bit_rate \
    -of csv=p=0 "$1" | tr '\n' ' '
}

echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
variants=(ours_window ours_cli)
have_ffmpeg=0
for ((r = 1; r <= rounds; r++)); do
  echo "Round $r of $rounds ..."
  for v in "${variants[@]}"; do measure "$v"; done
  if ((r == 1)) && command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null; then
    # The same codecs, frame size and rates as the profile's output.
    sample=$(ls "$work/win_out" | head -1)
    ext=${sample##*.}
    vcodec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$work/win_out/$sample")
    acodec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$work/win_out/$sample")
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$work/win_out/$sample")
    rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$work/win_out/$sample")
    vrate=$(ffprobe -v error -select_streams v:0 -show_entries stream=bit_rate -of csv=p=0 "$work/win_out/$sample")
    [[ $vcodec == h264 ]] && vcodec=libx264
    [[ $acodec == mp3 ]] && acodec=libmp3lame
    ff_args=(-c:v "$vcodec" -s "$size" -c:a "$acodec" -ar "$rate")
    [[ $vrate =~ ^[0-9]+$ ]] && ff_args+=(-b:v "$vrate")
    variants+=(ffmpeg_tool)
    have_ffmpeg=1
    measure ffmpeg_tool
  fi
done

echo
echo "Outputs (codec, size or rate, bit rate per stream):"
printf "  %-10s %s\n" window "$(describe "$work/win_out/$(ls "$work/win_out" | head -1)")"
printf "  %-10s %s\n" cli "$(describe "$work/cli_out/$(ls "$work/cli_out" | head -1)")"
((have_ffmpeg)) && printf "  %-10s %s   (%s)\n" ffmpeg "$(describe "$work/ff_1.$ext")" "${ff_args[*]}"

echo
printf "%-14s %9s %9s %10s\n" variant "wall s" "cpu s" "wall/cli"
for v in "${variants[@]}"; do
  awk -v v="$v" -v w="${wall[$v]}" -v c="${cpu[$v]}" -v b="${wall[ours_cli]}" \
    'BEGIN { printf "%-14s %9.2f %9.2f %10.3f\n", v, w, c, w / b }'
done
awk -v w="${wall[ours_window]}" -v b="${wall[ours_cli]}" \
  'BEGIN { r = w / b; printf "window / velnor-convert wall time: %.3f (goal <= 1.05: %s)\n", r, (r <= 1.05 ? "met" : "MISSED") }'
echo "(best of $rounds rounds; cpu: user + system seconds)"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
