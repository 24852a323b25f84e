#!/usr/bin/env bash
# Builds the Debian package of Tarsel: installs what is missing, makes a release build of the
# programs alone (no tests, no benchmarks) and has CPack turn it into tarsel_<version>_<arch>.deb
# in the repository's top folder (or in $TARSEL_PACKAGE_DIR). Install it with
#   sudo apt-get install ./tarsel_<version>_<arch>.deb
# which brings in the Qt, SQLite and ODBC packages it depends on.
# The release build lives in build-package/ (or $TARSEL_PACKAGE_BUILD_DIR).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TARSEL_PACKAGE_BUILD_DIR:-$repo/build-package}
out=${TARSEL_PACKAGE_DIR:-$repo}
jobs=$(nproc 2>/dev/null || echo 4)

die() {
  echo "package: $*" >&2
  exit 1
}

"$repo/scripts/setup.sh"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARSEL_BUILD_TESTS=OFF -DTARSEL_BUILD_BENCH=OFF >/dev/null ||
  die "configuring failed (run: cmake -S $repo -B $build)"
cmake --build "$build" --parallel "$jobs" || die "the build failed (messages above)"

mkdir -p "$out"
staging=$(mktemp -d "$build/cpack.XXXXXX")
trap 'rm -rf -- "$staging"' EXIT
(cd "$build" && cpack -G DEB -B "$staging" >"$staging/cpack.log" 2>&1) ||
  { cat "$staging/cpack.log" >&2; die "CPack failed (messages above)"; }
shopt -s nullglob
debs=("$staging"/*.deb)
((${#debs[@]} == 1)) || die "CPack made ${#debs[@]} packages, expected one"
deb=$out/$(basename "${debs[0]}")
mv -f "${debs[0]}" "$deb"
echo "package: $deb" >&2
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends >&2
