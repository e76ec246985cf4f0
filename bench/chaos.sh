#!/usr/bin/env bash
# Fault injection: rounds of a job list of three clips converted by the window (offscreen, through
# tests/app/ChaosWindowDriver.cpp) or by velnor-convert, each interrupted at a random moment by
# one kind of fault, then started again as a user would. After each round it checks:
#   - the inputs are unchanged (checksums);
#   - every file under a final name in the output folder decodes fully (ffmpeg -xerror);
#   - after the next start no part file is left in the output folder and no scratch folder in
#     the temporary folder;
#   - the window's journal restores the list after a signal or a kill, and is gone after a run
#     that ended normally;
#   - a job that failed is told with its cause (full disk, read-only or missing folder, the
#     input's name), and a stop or a pause fails no job;
#   - no sanitizer report, no hang (3 minutes).
# The last line counts the rounds and the fault kinds survived; the exit status is 1 when any
# round lost something, 2 when the script cannot run (root is needed for the tmpfs mounts).
#
# Usage: bench/chaos.sh ROUNDS [BUILD_DIR]
#   ROUNDS     rounds to run; the kinds take turns, the front ends every eight rounds
#   BUILD_DIR  a build that has velnor-convert, chaos_window_driver and make_convert_clip (an
#              ASan build too); without it build/chaos is configured (Release) and built
#
# Fault kinds: pause (the window's pause and resume; SIGSTOP and SIGCONT for velnor-convert),
# stop (the window's Stop; SIGINT for velnor-convert), sigterm, sigkill, diskfull (the output
# disk, a small tmpfs, filled up), rmout (the output folder removed), readonly (the output tmpfs
# remounted read-only: root ignores permission bits), rminput (an input removed while it is
# read).
set -uo pipefail
source "$(dirname "$0")/common.sh"

rounds=${1:?usage: chaos.sh ROUNDS [BUILD_DIR]}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-}
if [[ -z $build ]]; then
  build="$repo/build/chaos"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
  cmake --build "$build" --target velnor-convert chaos_window_driver make_convert_clip >/dev/null ||
    exit 2
fi
build=$(cd "$build" && pwd)
convert="$build/cli/velnor-convert"
driver="$build/tests/chaos_window_driver"
make_clip="$build/bench/make_convert_clip"
RequireBuilt chaos "$convert" "$driver" "$make_clip"
RequireCommands chaos ffmpeg sha256sum mount umount
if [[ $(id -u) != 0 ]]; then
  echo "chaos: needs root for its tmpfs mounts" >&2
  exit 2
fi

MakeWorkDir chaos
out_mount="$work/out"
trap 'umount -l "$out_mount" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/pristine" "$work/tmp" "$work/state" "$work/home" "$out_mount"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export TMPDIR="$work/tmp" XDG_STATE_HOME="$work/state" HOME="$work/home"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
out="$out_mount/o"
ini="$work/option.ini"
cat >"$ini" <<INI
[OutPath]
OutPath=$out
[Skin]
SetSkin=0
[Options]
Thread_Count=2
After_Done=3
Thread_Priority=3
Overwrite_File=0
Show_Preview=0
INI

echo "chaos: making three 10 s 320x240 clips ..."
inputs=()
for i in 1 2 3; do
  "$make_clip" "$work/pristine/clip$i.mp4" 10 320 240 >/dev/null || exit 2
  inputs+=("$work/in/clip$i.mp4")
done
"$make_clip" "$work/pristine/tiny.mp4" 0.2 64 64 >/dev/null || exit 2
(cd "$work/pristine" && sha256sum clip1.mp4 clip2.mp4 clip3.mp4) >"$work/sums"

kinds=(pause stop sigterm sigkill diskfull rmout readonly rminput)
declare -A tried survived hit
for k in "${kinds[@]}"; do tried[$k]=0 survived[$k]=0 hit[$k]=0; done
lost_rounds=0

# Loss LINE: a round lost something; said on standard error with the round's figures.
lost=()
Loss() { lost+=("$1"); }

# WaitFor PID SECONDS: waits for the process; kills it when it overruns (a hang). Sets $rc.
WaitFor() {
  local pid=$1 limit=$2 waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if ((waited >= limit * 10)); then
      kill -KILL "$pid" 2>/dev/null
      Loss "hang: the process did not end within $limit s"
      break
    fi
    sleep 0.1
    ((waited++))
  done
  wait "$pid"
  rc=$?
}

# Mounts a fresh output disk and puts the inputs back as they were.
PrepareRound() {
  umount -l "$out_mount" 2>/dev/null
  mount -t tmpfs -o size=64m tmpfs "$out_mount" || exit 2
  mkdir -p "$out"
  rm -f "$work/in"/*
  cp "$work/pristine"/clip*.mp4 "$work/in/"
  rm -f "$work/ready"
}

Inject() {  # Inject KIND FRONT PID
  local kind=$1 front=$2 pid=$3
  case $kind in
    pause)
      if [[ $front == window ]]; then
        kill -USR1 "$pid"
      else
        kill -STOP "$pid"
        sleep 0.5
        kill -CONT "$pid"
      fi
      ;;
    stop) if [[ $front == window ]]; then kill -USR2 "$pid"; else kill -INT "$pid"; fi ;;
    sigterm) kill -TERM "$pid" ;;
    sigkill) kill -KILL "$pid" ;;
    diskfull) dd if=/dev/zero of="$out_mount/filler" bs=64k 2>/dev/null ;;
    rmout) rm -rf "$out" ;;
    # The disk cannot be remounted read-only while files are open for writing on it: the folder
    # gets a read-only bind mount of itself, which every later open, creation and rename meets.
    readonly) mount --bind "$out" "$out" && mount -o remount,bind,ro "$out" ;;
    rminput) removed="$work/in/clip$((RANDOM % 3 + 1)).mp4" && rm -f "$removed" ;;
  esac
}

# The words a message of each kind must hold when a job failed of it.
declare -A cause=(
  [diskfull]='磁盘空间已满|No space left|disk is full'
  [readonly]='只读|Read-only file system|read-only'
  [rmout]='输出目录不存在|No such file or directory|does not exist'
)

for ((round = 1; round <= rounds; round++)); do
  kind=${kinds[$(((round - 1) % ${#kinds[@]}))]}
  front=window
  (((round - 1) / ${#kinds[@]} % 2 == 1)) && front=cli
  lost=()
  removed=""
  PrepareRound
  delay_ms=$((RANDOM % 2000))
  if [[ $front == window ]]; then
    "$driver" run "$ini" "$work/ready" "${inputs[@]}" >"$work/stdout" 2>"$work/stderr" &
    pid=$!
    # The fault's moment counts from the start of the run, once the window has added the list.
    for ((w = 0; w < 1200; w++)); do
      [[ -e $work/ready ]] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  else
    "$convert" --profile=100 -j 2 --overwrite -d "$out" "${inputs[@]}" \
      >"$work/stdout" 2>"$work/stderr" &
    pid=$!
    delay_ms=$((300 + delay_ms))
  fi
  sleep "$(awk -v ms="$delay_ms" 'BEGIN { print ms / 1000 }')"
  running=0
  kill -0 "$pid" 2>/dev/null && running=1
  Inject "$kind" "$front" "$pid"
  WaitFor "$pid" 180
  status=$rc
  tried[$kind]=$((tried[$kind] + 1))
  failed=$(grep -c 'failed' "$work/stdout")
  ((running)) && hit[$kind]=$((hit[$kind] + 1))

  # Inputs unchanged (the removed one aside).
  while read -r sum name; do
    [[ "$work/in/$name" == "$removed" ]] && continue
    echo "$sum  $work/in/$name" | sha256sum -c --status - || Loss "input $name changed"
  done <"$work/sums"
  # Every file under a final name decodes fully.
  if [[ -d $out ]]; then
    for file in "$out"/*; do
      [[ -f $file ]] || continue
      if ! ffmpeg -nostdin -v error -xerror -i "$file" -f null - >/dev/null 2>"$work/decode"; then
        Loss "$(basename "$file") under its final name does not decode: $(head -c 200 "$work/decode")"
      elif [[ -s $work/decode ]]; then
        Loss "$(basename "$file") under its final name decodes with errors: $(head -c 200 "$work/decode")"
      else
        continue
      fi
      # CHAOS_KEEP names a folder that keeps the files that lost, for a look afterwards.
      if [[ -n ${CHAOS_KEEP:-} ]]; then
        mkdir -p "$CHAOS_KEEP"
        cp "$file" "$CHAOS_KEEP/round$round-$front-$kind-$(basename "$file")"
      fi
    done
  fi
  # Sanitizer reports.
  grep -q 'ERROR: AddressSanitizer\|runtime error:\|ERROR: LeakSanitizer' "$work/stderr" &&
    Loss "sanitizer: $(grep -m1 'ERROR\|runtime error' "$work/stderr")"
  # The cause is told.
  case $kind in
    pause) ((status == 0)) || Loss "a paused and resumed run ended with status $status" ;;
    stop | sigterm) ((failed == 0)) || Loss "a $kind failed $failed job(s)" ;;
    diskfull | readonly | rmout)
      if ((failed > 0)) && ! grep -Eq "${cause[$kind]}" "$work/stderr" "$work/stdout"; then
        Loss "$failed job(s) failed without naming the cause ($kind)"
      fi
      ;;
    rminput)
      if ((failed > 0)) && ! grep -q "$(basename "$removed")" "$work/stderr"; then
        Loss "a job failed without naming the removed input"
      fi
      ;;
  esac

  # The next start, on a disk that works again.
  [[ $kind == readonly ]] && umount "$out" 2>/dev/null
  rm -f "$out_mount/filler"
  mkdir -p "$out"
  cp -n "$work/pristine"/clip*.mp4 "$work/in/"
  if [[ $front == window ]]; then
    "$driver" restore "$ini" >"$work/restore" 2>"$work/restore.err" &
    WaitFor $! 180
    restored=$(sed -n 's/^restored //p' "$work/restore")
    # The journal stays when a signal closed the window (status 143) or a kill ended it before
    # its run ended; a run that ended normally closed the window and removed it. A kill that
    # came while the window was closing after its run may find it either way.
    expected=0
    if [[ $kind == sigterm && $status == 143 ]] ||
      { [[ $kind == sigkill && $status == 137 ]] && ! grep -q '^\[1\] ' "$work/stdout"; }; then
      expected=3
    elif [[ $kind == sigkill && $status == 137 && $restored == 3 ]]; then
      expected=3
    fi
    [[ $restored == "$expected" ]] ||
      Loss "the journal restored ${restored:-nothing} of the list's 3 jobs, not $expected"
    if ((expected == 3)); then
      [[ $(sed -n 's/^job [a-z]* //p' "$work/restore" | tr '\n' ' ') == "${inputs[*]} " ]] ||
        Loss "the journal restored another list: $(tr '\n' ' ' <"$work/restore")"
    fi
  else
    "$convert" --profile=100 --overwrite -d "$out" "$work/pristine/tiny.mp4" \
      >"$work/restore" 2>"$work/restore.err" &
    WaitFor $! 180
  fi
  parts=$(find "$out" -name '*.velnor-part' | wc -l)
  ((parts == 0)) || Loss "$parts part file(s) left after the next start"
  scratch=$(find "$work/tmp" -maxdepth 1 -name 'velnor-??????' | wc -l)
  ((scratch == 0)) || Loss "$scratch scratch folder(s) left after the next start"

  if ((${#lost[@]} == 0)); then
    survived[$kind]=$((survived[$kind] + 1))
    echo "round $round $front $kind at ${delay_ms} ms: ok (status $status, $failed failed)"
  else
    lost_rounds=$((lost_rounds + 1))
    echo "round $round $front $kind at ${delay_ms} ms: LOST"
    for line in "${lost[@]}"; do echo "  - $line"; done
    sed 's/^/  stderr: /' "$work/stderr" | tail -5
  fi
done

summary=""
for k in "${kinds[@]}"; do
  summary+=" $k ${survived[$k]}/${tried[$k]} (hit while running ${hit[$k]})"
done
echo "chaos: $rounds rounds, $((rounds - lost_rounds)) survived, $lost_rounds lost;$summary"
((lost_rounds == 0))
