#!/usr/bin/env bash
# Times the window where the user waits for it, on a virtual X display, from outside the
# program (bench/window_times watches its windows): start-up to the main window, adding a
# folder of small clips (velnor FOLDER) and the descriptors the listed jobs keep open.
#
# Usage: bench/window_bench.sh RELEASE_BUILD_DIR [ROUNDS] [CLIPS]
#   RELEASE_BUILD_DIR  a release build that has built velnor, make_convert_clip and window_times
#   ROUNDS             each measurement runs this often; min, median and max are printed (3)
#   CLIPS              clips in the large folder (500, at least 55); a folder of a fifth of
#                      them shows how the time grows with the count
#
# Rows, each beside its anchor:
#   start-up     from the start of the process to the main window on the screen (the
#                designed 1 s splash included); goal at most 1.5 s
#   folder add   from the main window to the end of adding the folder given on the command
#                line: the moment the adding progress dialog ("正在读取文件……") closes; goal
#                at most 5 s for 500 clips, growing linearly (500 clips / 100 clips = 5)
#   descriptors  files the process holds open (/proc/PID/fd) with the folder's jobs listed,
#                1 s after the add; goal below 200 whatever the count
set -euo pipefail
source "$(dirname "$0")/common.sh"

build=${1:?usage: window_bench.sh RELEASE_BUILD_DIR [ROUNDS] [CLIPS]}
rounds=${2:-3}
clips=${3:-500}
small=$((clips / 5))
# The window shows its adding dialog, whose closing ends the measured add, above 10 files.
((small > 10)) || { echo "window_bench: CLIPS must be at least 55" >&2; exit 2; }
velnor="$build/app/velnor"
watch="$build/bench/window_times"
make_clip="$build/bench/make_convert_clip"
RequireBuilt window_bench "$velnor" "$watch" "$make_clip"
RequireCommands window_bench Xvfb

MakeWorkDir window
StartXvfb 95 1600x1000x24
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The window keeps option.ini beside its executable: a copy of the program in a folder of its
# own, with an output folder of its own and no preview windows.
mkdir -p "$work/app" "$work/out"
cp "$velnor" "$work/app/velnor"
cat >"$work/app/option.ini" <<INI
[OutPath]
OutPath=$work/out
[Skin]
SetSkin=0
[Options]
Thread_Count=2
After_Done=3
Overwrite_File=0
Show_Preview=0
INI

echo "Generating the folders of $clips and $small clips (2 s, 320x240, H.264 + AAC) ..."
"$make_clip" "$work/clip.mp4" 2 320 240
mkdir -p "$work/large" "$work/small"
for ((i = 1; i <= clips; i++)); do
  name=$(printf 'clip_%04d.mp4' "$i")
  ln "$work/clip.mp4" "$work/large/$name"
  ((i <= small)) && ln "$work/clip.mp4" "$work/small/$name"
done

# RunWindow [FOLDER]: starts the window (with FOLDER on its command line) and ends it once it
# has shown what is measured. Sets t_window (s from the start to the main window) and, with a
# folder, t_added (s from the main window to the closing of the adding dialog) and fds (the
# process's open descriptors 1 s later, or at the end of the add when that is more).
RunWindow() {
  local pid="" dialog="" seconds what id type size name count watcher events
  t_window="" t_added="" fds=""
  rm -f "$work/events"
  # The window is ended by a signal, which keeps its job list for a restore; every start is
  # measured as a first start, without the question to restore.
  rm -rf "$XDG_STATE_HOME/velnor"
  mkfifo "$work/events"
  "$watch" "$work/app/velnor" "$@" >"$work/events" 2>>"$work/window.err" &
  watcher=$!
  exec {events}<"$work/events"
  while IFS=' ' read -r -t 600 -u "$events" seconds what id type size name; do
    echo "$seconds $what $id $type $size $name" >>"$work/window.log"
    if [[ $seconds == pid ]]; then
      pid=$what
      continue
    fi
    case $what in
      map)
        if [[ -z $t_window && $type == NORMAL ]]; then
          t_window=$seconds
          (($# == 0)) && break
        elif [[ -n $t_window && -z $dialog && $type == DIALOG ]]; then
          dialog=$id
        fi
        ;;
      unmap)
        if [[ -n $dialog && $id == "$dialog" ]]; then
          t_added=$(awk -v a="$seconds" -v b="$t_window" 'BEGIN { printf "%.3f", a - b }')
          fds=$(ls "/proc/$pid/fd" | wc -l)
          sleep 1
          count=$(ls "/proc/$pid/fd" | wc -l)
          ((count > fds)) && fds=$count
          break
        fi
        ;;
      exit)
        pid=""
        break
        ;;
    esac
  done
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  # The watcher sees the window end and ends with it.
  cat <&"$events" >/dev/null
  exec {events}<&-
  wait "$watcher" || true
  if [[ -z $t_window || ($# -gt 0 && -z $t_added) ]]; then
    echo "window_bench: the window did not show what is measured; its windows and messages:" >&2
    tail -n 8 "$work/window.log" "$work/window.err" >&2
    exit 1
  fi
}

# Stats VALUES...: "min median max" of the values.
Stats() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", v[1], m, v[NR] }'
}

echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
RunWindow  # the first start fills the page cache; not counted
start=() add_small=() add_large=() fds_small=() fds_large=()
for ((r = 1; r <= rounds; r++)); do
  echo "Round $r of $rounds ..."
  RunWindow
  start+=("$t_window")
  RunWindow "$work/small"
  add_small+=("$t_added")
  fds_small+=("$fds")
  RunWindow "$work/large"
  add_large+=("$t_added")
  fds_large+=("$fds")
  echo "  start-up ${start[-1]} s; add $small: ${add_small[-1]} s, ${fds_small[-1]} descriptors;" \
    "add $clips: ${add_large[-1]} s, ${fds_large[-1]} descriptors"
done
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
printf '%-30s %8s %8s %8s %8s %8s\n' row min median max goal "med/goal"
Row() {  # NAME GOAL VALUES...
  local name=$1 goal=$2 lo med hi
  shift 2
  read -r lo med hi < <(Stats "$@")
  awk -v n="$name" -v lo="$lo" -v m="$med" -v hi="$hi" -v g="$goal" 'BEGIN {
    printf "%-30s %8g %8g %8g %8g %8.3f %s\n", n, lo, m, hi, g, m / g, (m <= g ? "met" : "MISSED") }'
}
Row "start-up to the window, s" 1.5 "${start[@]}"
Row "add $small clips, s" "$(awk -v n="$small" 'BEGIN { print 5 * n / 500 }')" "${add_small[@]}"
Row "add $clips clips, s" "$(awk -v n="$clips" 'BEGIN { print 5 * n / 500 }')" "${add_large[@]}"
Row "descriptors, $small jobs" 200 "${fds_small[@]}"
Row "descriptors, $clips jobs" 200 "${fds_large[@]}"
read -r _ small_med _ < <(Stats "${add_small[@]}")
read -r _ large_med _ < <(Stats "${add_large[@]}")
awk -v s="$small_med" -v l="$large_med" -v k="$((clips / small))" 'BEGIN {
  printf "growth of the add, %d times the clips: %.2f times the time (linear: %d)\n", k, l / s, k }'
