#!/usr/bin/env bash
# check-package.sh <build folder> <version>
# Builds the Debian package from the build folder with CPack, unpacks it with dpkg-deb -x into
# a temporary root and checks that the programs, the menu entry, the icons and the manual pages
# are where the desktop and man expect them, and that the package names what it needs.
set -uo pipefail

build=$1
version=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (scripts/setup.sh installs it)" >&2; exit 1; }
}
for tool in cpack dpkg-deb desktop-file-validate groff man gzip; do need "$tool"; done

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: CPack could not make the package" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: expected one package, got: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
[[ $(basename "$deb") == tarsel_${version}_*.deb ]] || fail "package file name $(basename "$deb")"

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed" >&2; exit 1; }
usr=$root/usr

# --- the control fields ---
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == tarsel ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), expected $version"
depends=$(field Depends)
has_package() { # name, a control field's list: the name, with or without a version
  local entry
  while read -r entry; do
    [[ ${entry%% *} == "$1" ]] && return 0
  done < <(tr ',' '\n' <<<"$2" | sed 's/^ *//')
  return 1
}
# found by dpkg-shlibdeps from the programs, and the plugins the toolkit loads at run time
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6network6 \
         libsqlite3-0 libmdb3 libstdc++6 qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-odbc; do
  has_package "$p" "$depends" || fail "Depends lacks $p: $depends"
done
has_package odbc-postgresql "$(field Recommends)" ||
  fail "Recommends lacks odbc-postgresql: $(field Recommends)"

# --- the programs, and nothing else in bin ---
programs=$(cd "$usr/bin" 2>/dev/null && ls | sort | tr '\n' ' ')
[[ $programs == "tarsel tarsel-admin " ]] || fail "usr/bin holds: $programs"
for p in tarsel tarsel-admin; do
  [[ -x $usr/bin/$p ]] || fail "usr/bin/$p is not executable"
done
# the installed program answers without any display
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/tarsel" --version 2>&1)
[[ $out == "tarsel $version" ]] || fail "tarsel --version said: $out"
"$usr/bin/tarsel-admin" --help >/dev/null 2>&1 || fail "tarsel-admin --help failed"

# --- the menu entry ---
desktop=$usr/share/applications/tarsel.desktop
if [[ -f $desktop ]]; then
  report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
  [[ -z $report ]] || fail "desktop-file-validate says: $report"
  entry() { sed -n "s/^$1=//p" "$desktop"; }
  [[ $(entry Name) == Tarsel ]] || fail "Name=$(entry Name)"
  [[ -n $(entry Comment) ]] || fail "no Comment"
  [[ $(entry Categories) == *Development* ]] || fail "Categories=$(entry Categories)"
  exec_program=$(entry Exec | cut -d' ' -f1)
  [[ -x $usr/bin/$exec_program ]] || fail "Exec=$(entry Exec) is not an installed program"
  icon=$(entry Icon)
  [[ $icon == tarsel ]] || fail "Icon=$icon"
else
  fail "usr/share/applications/tarsel.desktop is missing"
  icon=tarsel
fi

# --- the icon, by theme name, in every size the entry may be drawn at ---
hicolor=$usr/share/icons/hicolor
[[ -f $hicolor/scalable/apps/$icon.svg ]] || fail "no scalable/apps/$icon.svg"
grep -q '<svg' "$hicolor/scalable/apps/$icon.svg" 2>/dev/null || fail "$icon.svg is no SVG"
png_size() { # width x height from the PNG header
  local f=$1
  [[ $(head -c 8 "$f" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || { echo "not-png"; return; }
  echo "$((16#$(od -An -j16 -N4 -tx1 "$f" | tr -d ' \n')))x$((16#$(od -An -j20 -N4 -tx1 "$f" | tr -d ' \n')))"
}
for size in 16 24 32 48 64 128 256; do
  png=$hicolor/${size}x${size}/apps/$icon.png
  if [[ -f $png ]]; then
    [[ $(png_size "$png") == "${size}x${size}" ]] || fail "$png is $(png_size "$png")"
  else
    fail "no ${size}x${size}/apps/$icon.png"
  fi
done

# --- the manual pages, compressed, where man looks, without warnings ---
for page in tarsel tarsel-admin; do
  gz=$usr/share/man/man1/$page.1.gz
  if [[ ! -f $gz ]]; then
    fail "no usr/share/man/man1/$page.1.gz"
    continue
  fi
  text=$(gzip -dc "$gz")
  grep -q '@' <<<"$(sed -n 1p <<<"$text")" && fail "$page.1: the version was not filled in"
  grep -q "^\.TH .* \"Tarsel $version\"" <<<"$text" || fail "$page.1: no version $version in .TH"
  warnings=$(groff -ww -z -man <<<"$text" 2>&1)
  [[ -z $warnings ]] || fail "groff on $page.1: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man on $page.1: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT '"EXIT STATUS"' '"THE THREE DATABASE CASES"'; do
    grep -q "^\.SH $section" <<<"$text" || fail "$page.1 has no section $section"
  done
done

if ((failures > 0)); then
  echo "$failures failed, 0 passed" >&2
  exit 1
fi
echo "package $(basename "$deb"): programs, menu entry, icons and manual pages in place"
