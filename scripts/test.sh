#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite on SQLite and on
# PostgreSQL through ODBC. Extra arguments go to ctest (e.g. -R tst_modregistry).
#
# Unless TARSEL_TEST_ODBC_DSN already names a PostgreSQL data source (with ODBCINI and
# ODBCSYSINI set as that needs), the tests get a private PostgreSQL server of their own,
# which is stopped and removed again on every way out of this script.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TARSEL_BUILD_DIR:-$repo/build}
jobs=$(nproc 2>/dev/null || echo 4)

fail() {
  echo "test: $*" >&2
  exit 1
}

"$repo/scripts/setup.sh"
"$repo/scripts/build.sh"

work=$(mktemp -d /tmp/tarsel-test.XXXXXX)
# the server runs as another user when we are root: it must be able to enter this folder
chmod 755 "$work"
server=
cleanup() {
  local status=$?
  if [[ -n $server ]]; then
    "$repo/scripts/pg-test-server.sh" stop "$server" || true
  fi
  rm -rf -- "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [[ -n ${TARSEL_TEST_ODBC_DSN:-} ]]; then
  echo "test: PostgreSQL tests use the data source $TARSEL_TEST_ODBC_DSN" \
    "(ODBCINI=${ODBCINI:-unset}, ODBCSYSINI=${ODBCSYSINI:-unset})" >&2
  # say so at once, rather than through every PostgreSQL test failing one by one
  if command -v isql >/dev/null && ! echo "SELECT 1" | isql -b "$TARSEL_TEST_ODBC_DSN" >/dev/null 2>&1; then
    fail "the data source $TARSEL_TEST_ODBC_DSN does not answer (try: isql -v $TARSEL_TEST_ODBC_DSN)"
  fi
else
  server=$work/pg
  "$repo/scripts/pg-test-server.sh" start "$server"
  eval "$("$repo/scripts/pg-test-server.sh" env "$server")"
fi
# The window's place and the process filters are kept per user: the tests keep theirs apart from
# the user's own, which could otherwise narrow what a test sees.
export XDG_CONFIG_HOME=$work/config
export TARSEL_REQUIRE_PG=1
export TARSEL_PG_RAN_FILE=$work/pg-ran

ctest_status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" "$@" || ctest_status=$?

if ((ctest_status != 0)); then
  fail "the tests did not pass (ctest exit status $ctest_status; see above)"
fi

ran=0
[[ -s $TARSEL_PG_RAN_FILE ]] && ran=$(wc -l <"$TARSEL_PG_RAN_FILE")
if ((ran == 0)); then
  # a chosen subset (-R ...) may well hold no PostgreSQL test; the whole suite must
  if (($# == 0)) || [[ ${CI:-} == true ]]; then
    fail "the PostgreSQL tests did not run: no test program reported running on PostgreSQL"
  fi
  echo "test: passed; none of the chosen tests ran on PostgreSQL" >&2
  exit 0
fi
echo "test: all tests passed; $ran test program(s) ran on PostgreSQL" >&2
