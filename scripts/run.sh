#!/usr/bin/env bash
# Installs what is missing, builds, lays out the tutorial on first use and opens Tarsel on it.
# The tutorial lives in $XDG_DATA_HOME/tarsel (else ~/.local/share/tarsel); its settings file
# is quillon.reg there. Extra arguments go to tarsel.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TARSEL_BUILD_DIR:-$repo/build}

fail() {
  echo "run: $*" >&2
  exit 1
}

"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"

# XDG: an unset, empty or relative XDG_DATA_HOME means ~/.local/share
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
data_home=${XDG_DATA_HOME:-}
[[ $data_home == /* ]] || data_home=$home/.local/share
folder=$data_home/tarsel
settings=$folder/quillon.reg

if [[ ! -f $settings ]]; then
  if [[ -e $folder && -n $(ls -A "$folder" 2>/dev/null) ]]; then
    fail "$folder exists but holds no tutorial settings file (quillon.reg). Move that folder away and run this again."
  fi
  mkdir -p "$data_home"
  echo "run: laying out the tutorial in $folder" >&2
  "$build/bin/tarsel-admin" tutorial "$folder" || fail "could not lay out the tutorial in $folder"
fi

# QT_QPA_PLATFORM=offscreen is a deliberate run without a screen (a smoke test)
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && ${QT_QPA_PLATFORM:-} != offscreen* ]]; then
  fail "No display found: Tarsel is a desktop program. Run it in a graphical session, or under xvfb-run for a headless check (xvfb-run -a scripts/run.sh)."
fi

export QUILLON_REGISTRY=$settings
exec "$build/bin/tarsel" "$@"
