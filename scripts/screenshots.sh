#!/usr/bin/env bash
# Remakes the README's screenshots (docs/screenshots/*.png) from the tutorial: Tarsel runs in a
# private X server (Xvfb) with a window manager, on a tutorial laid out in a temporary folder,
# and each main page is photographed with its window frame. Run it after changing a window.
# Installs what it needs (Xvfb, openbox, xdotool, ImageMagick, pngquant) when missing.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TARSEL_BUILD_DIR:-$repo/build}
shots=$repo/docs/screenshots
size=${TARSEL_SCREENSHOT_SIZE:-1000x680}

die() {
  echo "screenshots: $*" >&2
  exit 1
}

"$repo/scripts/setup.sh"
tools=(openbox xdotool imagemagick pngquant x11-utils)
missing=()
for p in "${tools[@]}"; do
  [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true) == ii* ]] || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2 ||
    die "could not install ${missing[*]}"
fi
"$repo/scripts/build.sh"

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT

# A display number nobody uses.
display=
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
    display=:$n
    break
  fi
done
[[ -n $display ]] || die "no free X display number"

# Room for the page at 200%.
Xvfb "$display" -screen 0 2100x1440x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || die "Xvfb did not start ($(cat "$work/xvfb.log"))"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5

"$build/bin/tarsel-admin" tutorial "$work/tutorial" >/dev/null
export QUILLON_REGISTRY=$work/tutorial/quillon.reg
# The window's remembered place stays out of the user's own configuration.
export XDG_CONFIG_HOME=$work/config
export QT_QPA_PLATFORM=xcb

# Closes the window as a user does (Alt+F4 to the window manager) and waits for the program to
# end; it holds no edits, so no question comes.
close_and_wait() {
  local id=$1 pid=$2
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4 || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "screenshots: tarsel did not close; ending it" >&2
  kill "$pid" 2>/dev/null || true
}

# The id of the first window whose title matches, once it is mapped.
window_named() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# The window with its frame, reduced to a palette (small files, same look).
photograph() {
  local id=$1 name=$2
  sleep 0.6 # let it paint
  import -frame -window "$id" "$work/$name.png"
  pngquant --force --strip --quality=70-95 --output "$shots/$name.png" "$work/$name.png" ||
    cp "$work/$name.png" "$shots/$name.png"
  echo "screenshots: $shots/$name.png" >&2
}

mkdir -p "$shots"

# The start-up dialog, answered with Enter as a user would.
"$build/bin/tarsel" >"$work/tarsel.log" 2>&1 &
pid=$!
pids+=("$pid")
dialog=$(window_named '^Tarsel$') || die "the version dialog did not appear ($(cat "$work/tarsel.log"))"
photograph "$dialog" version-dialog
xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
xdotool key --clearmodifiers Return
main=$(window_named '^Tarsel - ') || die "the main window did not appear"
close_and_wait "$main" "$pid"

# Each main page, a record opened where the page has a list: <name> <page>[,<row>[,<editor page>]]
# [<look>]: "scaled" at 200% (QT_SCALE_FACTOR=2, the window twice the size), "dark" in a dark,
# high-contrast palette (Fusion with scripts/dark-palette.qss).
pages=(
  "requirements 0"
  "process 1,0"
  "cycle 2,0"
  "cycle-processes 2,2,1"
  "schedule 3,0"
  "cycle-processes-200 2,2,1 scaled"
  "schedule-cycles-dark 3,0,1 dark"
)
for entry in "${pages[@]}"; do
  read -r name what look <<<"$entry"
  width=${size%x*} height=${size#*x} look_env=() look_args=()
  case ${look:-} in
  scaled) look_env=(QT_SCALE_FACTOR=2) width=$((width * 2)) height=$((height * 2)) ;;
  dark) look_args=(-style Fusion -stylesheet "$repo/scripts/dark-palette.qss") ;;
  esac
  env "${look_env[@]}" TARSEL_TEST_VERSION_ANSWER=ok TARSEL_TEST_SHOW=$what \
    "$build/bin/tarsel" "${look_args[@]}" >"$work/tarsel.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  main=$(window_named '^Tarsel - ') || die "the main window did not appear ($(cat "$work/tarsel.log"))"
  xdotool windowsize --sync "$main" "$width" "$height" || true
  xdotool windowmove --sync "$main" 20 20 || true
  photograph "$main" "$name"
  close_and_wait "$main" "$pid"
done
ls -l "$shots" >&2
