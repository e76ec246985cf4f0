# shellcheck shell=bash
# The start every benchmark script shares: checks for what it runs, its work folder and a
# virtual X display. Sourced by the scripts in this folder, not run.

# RequireBuilt NAME FILE...: stops the benchmark NAME unless every FILE of the release build is
# there to run.
RequireBuilt() {
  local name=$1 file
  shift
  for file in "$@"; do
    [[ -x "$file" ]] || { echo "$name: $file is missing; build the release dir first" >&2; exit 2; }
  done
}

# RequireCommands NAME COMMAND...: stops the benchmark NAME unless every COMMAND (a name on the
# PATH or a full path) can be run.
RequireCommands() {
  local name=$1 command
  shift
  for command in "$@"; do
    command -v "$command" >/dev/null || { echo "$name: $command not found" >&2; exit 2; }
  done
}

# MakeWorkDir NAME: sets $work to a new temporary folder; it goes, and the X display of
# StartXvfb stops, when the script ends.
MakeWorkDir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/velnor-$1-bench-XXXXXX")
  trap 'if [[ -n ${bench_xvfb:-} ]]; then kill "$bench_xvfb" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
}

# StartXvfb NUMBER SIZE: a virtual X display :NUMBER of SIZE (say 1920x1200x24) for this run,
# exported as DISPLAY once the server takes connections. Call MakeWorkDir first.
StartXvfb() {
  local i
  Xvfb ":$1" -screen 0 "$2" -nolisten tcp -displayfd 3 3>"$work/xvfb.ready" >"$work/xvfb.log" 2>&1 &
  bench_xvfb=$!
  # The server writes its display number when it is ready.
  for ((i = 0; i < 300; i++)); do
    [[ -s "$work/xvfb.ready" ]] && break
    kill -0 "$bench_xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 2; }
    sleep 0.1
  done
  export DISPLAY=":$1"
}
