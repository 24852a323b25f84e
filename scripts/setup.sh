#!/usr/bin/env bash
# Installs the Debian 12 packages Tarsel needs to build, run and be tested, when they are
# missing. Quick and silent when everything is there already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl1-mesa-dev
  libqt6sql6-sqlite libqt6sql6-odbc
  unixodbc unixodbc-dev odbc-postgresql postgresql sqlite3 libsqlite3-dev
  mdbtools-dev mdbtools
  xvfb xauth poppler-utils
  dpkg-dev file desktop-file-utils man-db groff-base
  python3
)

die() {
  echo "setup: $*" >&2
  exit 1
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ $status == ii* ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

command -v apt-get >/dev/null ||
  die "these packages are missing and there is no apt-get to install them: ${missing[*]}"

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  die "these packages are missing: ${missing[*]}
Install them as root (apt-get install ${missing[*]}), or install sudo, then run this again."
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q; then
  die "apt-get update failed (no network, or no permission). Packages still missing: ${missing[*]}"
fi
if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -q "${missing[@]}"; then
  die "apt-get install failed. Packages still missing: ${missing[*]}"
fi
