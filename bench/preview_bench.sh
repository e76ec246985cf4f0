#!/usr/bin/env bash
# Plays a generated 20 s 25 fps H.264 + AAC clip of 1280x720 to its end in the main window's
# preview panel and with velnor-play, side by side in one run, both on a virtual X display
# (Xvfb :97) with SDL's dummy audio driver, and prints processor time and peak memory.
#
# Usage: bench/preview_bench.sh RELEASE_BUILD_DIR
#   RELEASE_BUILD_DIR  a release build that has built velnor-play, make_convert_clip and
#                      preview_bench_driver
#
# Goal: the panel playing the clip costs at most 1.2x the processor time of velnor-play.
# preview_bench_driver opens the window with the clip as its one job (the preview opens it
# paused), clicks the preview's play button and quits when the end is announced. Its figure
# holds the window's start-up and the probe of the added file too, which velnor-play does not
# do; that part alone ("window, start-up only": the same run quitting at the first picture) is
# printed as well, and the playing itself is the difference. velnor-play shows the pictures at
# their own size; the panel at the panel's size, so the run is repeated in a 1600x1000 window.
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: preview_bench.sh RELEASE_BUILD_DIR}
play="$build/cli/velnor-play"
driver="$build/tests/preview_bench_driver"
make_clip="$build/bench/make_convert_clip"
RequireBuilt preview_bench "$play" "$driver" "$make_clip"
RequireCommands preview_bench Xvfb /usr/bin/time bc

MakeWorkDir preview
StartXvfb 97 1600x1000x24
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
export HOME="$work/home"  # the window's folders and settings stay in the work folder
mkdir -p "$HOME"

clip="$work/clip_1280x720.mp4"
"$make_clip" "$clip" 20 1280 720
cat "$clip" >/dev/null  # warm the page cache

# Runs a command under /usr/bin/time; prints "cpu-seconds peak-MB".
measure() {
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >"$work/out.txt" 2>"$work/err.txt"
  local user sys rss
  read -r user sys rss <"$work/time"
  printf '%.2f %.1f\n' "$(echo "$user + $sys" | bc)" "$(echo "$rss / 1024" | bc -l)"
}

printf '%-32s %10s %10s\n' "1280x720, 20 s" "cpu s" "peak MB"
read -r play_cpu play_mb < <(measure "$play" "$clip")
printf '%-32s %10s %10s\n' velnor-play "$play_cpu" "$play_mb"
read -r panel_cpu panel_mb < <(measure "$driver" "$clip")
printf '%-32s %10s %10s\n' "window, preview panel playing" "$panel_cpu" "$panel_mb"
sed 's/^/    /' "$work/out.txt"
read -r large_cpu large_mb < <(measure "$driver" "$clip" --large)
printf '%-32s %10s %10s\n' "window 1600x1000, panel playing" "$large_cpu" "$large_mb"
sed 's/^/    /' "$work/out.txt"
read -r idle_cpu idle_mb < <(measure "$driver" "$clip" --idle)
printf '%-32s %10s %10s\n' "window, start-up only" "$idle_cpu" "$idle_mb"
printf '%-32s %10s\n' "panel playing minus start-up" "$(echo "$panel_cpu - $idle_cpu" | bc)"
printf 'panel / velnor-play: %.2f (with start-up), %.2f (playing only); goal at most 1.20\n' \
  "$(echo "$panel_cpu / $play_cpu" | bc -l)" "$(echo "($panel_cpu - $idle_cpu) / $play_cpu" | bc -l)"
printf 'large window / velnor-play: %.2f (with start-up)\n' "$(echo "$large_cpu / $play_cpu" | bc -l)"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
