#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks the copy: the program, every resource
# where the installed program looks for it (share/pest/resources beside bin/), and a
# desktop entry that desktop-file-validate accepts without a word.
# Usage: install_check.sh BUILD_DIR PREFIX RESOURCES_SOURCE_DIR
set -euo pipefail
build="$1" prefix="$2" resources="$3"

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
problem() { echo "install: $*" >&2; fail=1; }

[ -x "$prefix/bin/pest" ] || problem "bin/pest is missing or not executable"
# A resources folder beside the binary would hide a wrong share/ path.
[ ! -e "$prefix/bin/pest-resources" ] || problem "bin/pest-resources should not be installed"

count=0
for f in "$resources"/*; do
  name="$(basename "$f")"
  count=$((count + 1))
  cmp -s "$f" "$prefix/share/pest/resources/$name" ||
    problem "share/pest/resources/$name is missing or differs from the source"
done
[ "$count" -ge 13 ] || problem "only $count resources in $resources"

entry="$prefix/share/applications/pest.desktop"
if [ -f "$entry" ]; then
  report="$(desktop-file-validate "$entry" 2>&1)" || problem "desktop-file-validate failed"
  [ -z "$report" ] || problem "desktop-file-validate: $report"
  grep -qx 'Exec=pest' "$entry" || problem "the desktop entry does not start pest"
else
  problem "share/applications/pest.desktop is missing"
fi

[ "$fail" -eq 0 ] && echo "installed copy in $prefix is complete"
exit "$fail"
