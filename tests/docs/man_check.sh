#!/usr/bin/env bash
# Checks of the manual pages.
# usage: man_check.sh render PAGE...   every page renders without a warning from man or groff
#        man_check.sh help PAGE TOOL   TOOL --help and the page's OPTIONS name the same switches
#        man_check.sh install BUILD    cmake --install puts the tools and their pages under a
#                                      temporary prefix, and the installed pages render cleanly
set -euo pipefail
# A UTF-8 locale, so that man formats for a terminal that shows the pages' Chinese folder names.
export LC_ALL=C.UTF-8
export MANWIDTH=80
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"

# Renders each page as a reader's man does and with every groff warning on; any diagnostic fails.
render() {
  local page out status=0
  for page in "$@"; do
    out=$({
      man --warnings -l "$page" >/dev/null
      groff -k -man -Tutf8 -ww -z "$page"
    } 2>&1)
    if [[ -n "$out" ]]; then
      echo "$page:"
      echo "$out"
      status=1
    fi
  done
  return $status
}

# The switches named in a text: "-x" or "--name" not preceded by a word character or a dash.
switches() {
  grep -oP '(?<![\w-])--?[A-Za-z][A-Za-z0-9-]*' | sort -u || true
}

help_matches_page() {
  local page=$1 tool=$2 usage text options from_help from_page
  usage=$("$tool" --help) || {
    echo "$tool --help failed with status $?"
    return 1
  }
  # One line per paragraph and no hyphenation, so that no switch is split at a line end.
  text=$(groff -k -man -Tutf8 -rLL=2000n -rHY=0 -P-cbou "$page")
  options=$(awk '/^OPTIONS$/ { on = 1; next } /^[A-Z][A-Z ]*$/ { on = 0 } on' <<<"$text")
  from_help=$(switches <<<"$usage")
  from_page=$(switches <<<"$options")
  if [[ -z "$from_page" ]]; then
    echo "$page: no switch in an OPTIONS section"
    return 1
  fi
  if [[ "$from_help" != "$from_page" ]]; then
    echo "$tool --help and $page name different switches (< only in --help, > only in the page):"
    diff <(echo "$from_help") <(echo "$from_page") | grep '^[<>]' || true
    return 1
  fi
}

install_set() {
  local build=$1 prefix status=0 f
  prefix=$(mktemp -d)
  trap 'rm -rf "$prefix"' RETURN
  cmake --install "$build" --prefix "$prefix" >/dev/null
  for f in bin/velnor bin/velnor-convert bin/velnor-probe bin/velnor-play \
           share/man/man1/velnor.1 share/man/man1/velnor-convert.1 \
           share/man/man1/velnor-probe.1 share/man/man1/velnor-play.1; do
    [[ -f "$prefix/$f" ]] || { echo "missing after install: $f"; status=1; }
  done
  render "$prefix"/share/man/man1/*.1 || status=1
  return $status
}

case "${1:-}" in
  render) shift; render "$@" ;;
  help) help_matches_page "$2" "$3" ;;
  install) install_set "$2" ;;
  *) echo "usage: $self render PAGE... | help PAGE TOOL | install BUILD" >&2; exit 2 ;;
esac
