#!/usr/bin/env bash
# cwl stands on the store and platform alone: it defines no symbol of the
# screens, the toolkit or the terminal console, and needs no curses library.
# Arguments: cwl, then the static libraries of the floors it must not hold.
set -euo pipefail
cwl="$1"
shift
# The functions and data each defines for itself (weak, inline copies left
# out: every floor may have those), named outside anonymous namespaces.
defined() {
  nm -C --defined-only "$@" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ { $1 = ""; $2 = ""; print }' |
    sed 's/^  //' | grep -v 'anonymous namespace' | sort -u
}
upper="$(mktemp)"
mine="$(mktemp)"
trap 'rm -f "$upper" "$mine"' EXIT
defined "$@" | grep 'coinspring::' >"$upper" || true
[[ -s "$upper" ]] || { echo "no coinspring symbols found in the upper floors: $*" >&2; exit 1; }
defined "$cwl" >"$mine"
shared="$(comm -12 "$upper" "$mine")"
if [[ -n "$shared" ]]; then
  echo "cwl holds symbols of the screens, the toolkit or the terminal:" >&2
  head -20 <<<"$shared" >&2
  exit 1
fi
for name in MainScreen SetupScreen MacroMenu BuildReport RunProgram DrawBox PointAndSelect; do
  if nm -C "$cwl" | grep -q "coinspring::$name("; then
    echo "cwl holds coinspring::$name" >&2
    exit 1
  fi
done
if readelf -d "$cwl" | grep NEEDED | grep -qiE 'curses|tinfo'; then
  echo "cwl needs a terminal library:" >&2
  readelf -d "$cwl" | grep NEEDED >&2
  exit 1
fi
echo "cwl: no symbol of the upper floors, no terminal library"
