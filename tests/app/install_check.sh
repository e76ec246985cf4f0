#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the install set: the program, its help
# page, the desktop entry, the icon and the AppStream metainfo, both validated.
# usage: install_check.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/velnor share/velnor/help.html share/velnor/help_en.html share/applications/org.velnor.Velnor.desktop \
         share/icons/hicolor/scalable/apps/org.velnor.Velnor.svg \
         share/metainfo/org.velnor.Velnor.metainfo.xml; do
  [[ -f "$prefix/$f" ]] || { echo "missing after install: $f" >&2; exit 1; }
done
desktop-file-validate "$prefix/share/applications/org.velnor.Velnor.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.velnor.Velnor.metainfo.xml"
