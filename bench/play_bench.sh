#!/usr/bin/env bash
# Plays generated 20 s 25 fps H.264 + AAC clips (1280x720 and 1920x1080) to their end with
# velnor-play and with the ffplay command-line tool, side by side in one run, both in a window
# on a virtual X display (Xvfb :92) with SDL's dummy audio driver, and prints processor time,
# peak memory, pictures dropped and the audio-video difference.
#
# Usage: bench/play_bench.sh RELEASE_BUILD_DIR
#   RELEASE_BUILD_DIR  a release build that has built velnor-play and make_convert_clip
#
# Goals: processor time at most 1.0x ffplay's; peak memory at most 1.2x; no picture dropped at
# 720p; the audio-video difference within -60..+40 ms (sound behind..ahead) for 95 % of the
# pictures. ffplay's difference is read from its status line (-stats), sampled about every
# 30 ms; velnor-play's is measured at every shown picture (--stats).
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: play_bench.sh RELEASE_BUILD_DIR}
play="$build/cli/velnor-play"
make_clip="$build/bench/make_convert_clip"
RequireBuilt play_bench "$play" "$make_clip"
RequireCommands play_bench ffplay Xvfb /usr/bin/time

MakeWorkDir play
StartXvfb 92 1920x1200x24
export SDL_AUDIODRIVER=dummy

printf '%-10s %-12s %10s %10s %8s %10s %10s %10s %8s\n' clip player "cpu s" "peak MB" dropped \
  "A-V mean" "ahead" "behind" "in range"
for size in 1280x720 1920x1080; do
  clip="$work/clip_$size.mp4"
  "$make_clip" "$clip" 20 "${size%x*}" "${size#*x}"
  cat "$clip" >/dev/null  # warm the page cache

  /usr/bin/time -f '%U %S %M' -o "$work/time_ours" "$play" --stats "$clip" >"$work/ours.txt"
  read -r user sys rss <"$work/time_ours"
  shown=$(awk -F': ' '/^pictures shown/ {print $2}' "$work/ours.txt")
  dropped=$(awk -F': ' '/^pictures dropped/ {print $2}' "$work/ours.txt")
  read -r mean ahead behind < <(sed -n 's/^audio-video difference: mean \(.*\) ms, largest ahead \(.*\) ms, largest behind \(.*\) ms$/\1 \2 \3/p' "$work/ours.txt")
  within=$(sed -n 's/^pictures within -60..+40 ms: \(.*\)$/\1/p' "$work/ours.txt")
  printf '%-10s %-12s %10.2f %10.1f %8s %10s %10s %10s %8s\n' "$size" velnor-play \
    "$(echo "$user + $sys" | bc)" "$(echo "$rss / 1024" | bc -l)" "$dropped" "$mean" "$ahead" \
    "$behind" "$within"
  echo "           (velnor-play showed $shown pictures)"

  /usr/bin/time -f '%U %S %M' -o "$work/time_ffplay" \
    ffplay -autoexit -stats -loglevel info "$clip" >/dev/null 2>"$work/ffplay.txt" </dev/null
  read -r user sys rss <"$work/time_ffplay"
  tr '\r' '\n' <"$work/ffplay.txt" | awk '
    /A-V:/ {
      for (i = 1; i <= NF; i++) {
        if ($i == "A-V:" && $(i + 1) ~ /^-?[0-9.]+$/) { v = $(i + 1) * 1000; n++; sum += v;
          if (v > ahead) ahead = v; if (v < behind) behind = v;
          if (v >= -60 && v <= 40) inr++ }
        if ($i ~ /^fd=/) { fd = $i; sub("fd=", "", fd); if (fd == "") fd = $(i + 1) }
      }
    }
    END { if (n == 0) n = 1; printf "%s %.1f %.1f %.1f %.1f%%\n", fd, sum / n, ahead, behind, 100 * inr / n }
  ' >"$work/ffplay_summary"
  read -r fdropped fmean fahead fbehind fwithin <"$work/ffplay_summary"
  printf '%-10s %-12s %10.2f %10.1f %8s %10s %10s %10s %8s\n' "$size" ffplay \
    "$(echo "$user + $sys" | bc)" "$(echo "$rss / 1024" | bc -l)" "$fdropped" "$fmean" "$fahead" \
    "$fbehind" "$fwithin"
done
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
