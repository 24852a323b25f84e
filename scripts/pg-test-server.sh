#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests, with a private ODBC data source.
#
#   scripts/pg-test-server.sh start <folder>   initialise and start a server, write <folder>/env
#   scripts/pg-test-server.sh env <folder>     print the export lines of that server
#   scripts/pg-test-server.sh stop <folder>    stop it and remove <folder>
#
# The server listens on 127.0.0.1 on a free port and trusts every local connection: it is
# for tests only, and fsync is off. Its data source is "TarselTest" in <folder>/odbc.ini,
# with the driver defined in <folder>/odbcinst.ini; nothing in /etc is touched. Use it with
#   source <(scripts/pg-test-server.sh env <folder>)
set -euo pipefail

readonly MARKER=.tarsel-pg-test-server
readonly DSN=TarselTest
readonly DATABASE=tarsel_test
readonly DRIVER_NAME="PostgreSQL Unicode"

die() {
  echo "pg-test-server: $*" >&2
  exit 1
}

usage() {
  echo "usage: $0 start|stop|env <folder>" >&2
  exit 2
}

[[ $# -eq 2 ]] || usage
command=$1
folder=$2
[[ -n $folder ]] || usage
case $folder in
  /*) ;;
  *) folder="$PWD/$folder" ;;
esac
folder=${folder%/}

is_root() { [[ $(id -u) -eq 0 ]]; }

# initdb and pg_ctl refuse to run as root, so as root they run as the postgres user,
# from a directory that user may enter.
as_server_user() {
  if is_root; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

find_pg_bin() {
  local dir
  if [[ -x /usr/lib/postgresql/15/bin/initdb ]]; then
    echo /usr/lib/postgresql/15/bin
    return
  fi
  for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [[ -x $dir/initdb ]]; then
      echo "$dir"
      return
    fi
  done
  if command -v pg_config >/dev/null && [[ -x $(pg_config --bindir)/initdb ]]; then
    pg_config --bindir
    return
  fi
  die "PostgreSQL server programs not found (initdb). Install the package postgresql (scripts/setup.sh does)."
}

find_odbc_driver() {
  local f
  for f in /usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so /usr/lib/*/odbc/psqlodbcw.so \
           /usr/lib/odbc/psqlodbcw.so /usr/lib64/psqlodbcw.so; do
    if [[ -f $f ]]; then
      echo "$f"
      return
    fi
  done
  die "psqlODBC's Unicode driver (psqlodbcw.so) not found. Install the package odbc-postgresql."
}

port_in_use() {
  local port=$1
  if command -v ss >/dev/null; then
    ss -Htan "sport = :$port" 2>/dev/null | grep -q . && return 0
    return 1
  fi
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
}

pick_port() {
  local port i
  for ((i = 0; i < 200; i++)); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if ! port_in_use "$port"; then
      echo "$port"
      return
    fi
  done
  die "no free TCP port found on 127.0.0.1"
}

# Where the server's own files live: <folder>/pg when the server user can reach it and the
# socket path stays short enough, otherwise a private folder under /tmp.
make_server_root() {
  local root=$folder/pg
  mkdir -p "$root"
  if is_root; then
    chown postgres:postgres "$root"
  fi
  chmod 700 "$root"
  if ((${#root} < 80)) && as_server_user test -w "$root" 2>/dev/null; then
    echo "$root"
    return
  fi
  rmdir "$root"
  root=$(mktemp -d /tmp/tarsel-pg.XXXXXX)
  if is_root; then
    chown postgres:postgres "$root"
  fi
  echo "$root"
}

server_root_of() {
  [[ -f $folder/server-root ]] && cat "$folder/server-root"
}

# Running and answering: a killed server whose process was not reaped yet still passes
# pg_ctl's status check.
server_running() {
  local root port
  root=$(server_root_of) || return 1
  [[ -d $root/data && -f $folder/env ]] || return 1
  port=$(sed -n "s/^export PGPORT='\(.*\)'/\1/p" "$folder/env")
  as_server_user "$PG_BIN/pg_ctl" -D "$root/data" status >/dev/null 2>&1 &&
    pg_isready -q -h 127.0.0.1 -p "$port" -d postgres
}

stop_server() {
  local root pid
  root=$(server_root_of) || return 0
  if [[ -f $root/data/postmaster.pid ]] &&
     ! as_server_user "$PG_BIN/pg_ctl" -D "$root/data" -m immediate -w -t 10 stop >/dev/null 2>&1; then
    # It did not stop in time, or it is gone already. End it by its own process ID, but
    # only when that process really is this server (a PID file can outlive its process).
    pid=$(head -n 1 "$root/data/postmaster.pid")
    if [[ $pid =~ ^[0-9]+$ ]] && tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qF -- "$root/data"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  if [[ $root != "$folder"/* ]]; then
    rm -rf -- "$root"
  fi
}

remove_folder() {
  rm -rf -- "$folder"
}

write_files() {
  local port=$1 user=$2 driver=$3
  cat >"$folder/odbcinst.ini" <<EOF
[$DRIVER_NAME]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$driver
EOF
  cat >"$folder/odbc.ini" <<EOF
[$DSN]
Description=Tarsel test server in $folder
Driver=$DRIVER_NAME
Servername=127.0.0.1
Port=$port
Database=$DATABASE
Username=$user
EOF
  # single quotes: the folder may hold spaces
  {
    printf "export ODBCSYSINI='%s'\n" "$folder"
    printf "export ODBCINI='%s'\n" "$folder/odbc.ini"
    printf "export TARSEL_TEST_ODBC_DSN='%s'\n" "$DSN"
    printf "export PGHOST='127.0.0.1'\n"
    printf "export PGPORT='%s'\n" "$port"
    printf "export PGUSER='%s'\n" "$user"
    printf "export PGDATABASE='%s'\n" "$DATABASE"
  } >"$folder/env.tmp"
  mv "$folder/env.tmp" "$folder/env"
}

# A query through the data source proves the driver, both ini files and the server together.
verify_dsn() {
  command -v isql >/dev/null || return 0
  local out
  if ! out=$(echo "SELECT 1" | ODBCSYSINI=$folder ODBCINI=$folder/odbc.ini isql -b -v "$DSN" 2>&1) ||
     grep -q '^\[ISQL\]ERROR' <<<"$out"; then
    echo "$out" >&2
    return 1
  fi
}

cmd_start() {
  [[ $folder != / ]] || die "refusing to use / as the server folder"
  if [[ -f $folder/$MARKER ]]; then
    if server_running; then
      echo "pg-test-server: already running in $folder (port $(sed -n "s/^export PGPORT='\(.*\)'/\1/p" "$folder/env"))" >&2
      return 0
    fi
    # left over from an earlier run (a reboot, a killed shell): start afresh
    stop_server
    remove_folder
  elif [[ -e $folder ]] && [[ -n $(ls -A "$folder" 2>/dev/null) || ! -d $folder ]]; then
    die "$folder exists and is not an empty folder; give a new or empty folder"
  fi

  is_root && ! id postgres >/dev/null 2>&1 &&
    die "running as root, but there is no postgres user to run the server as (install the package postgresql)"
  local driver user root port attempt started=
  driver=$(find_odbc_driver)
  if is_root; then user=postgres; else user=$(id -un); fi

  mkdir -p "$folder"
  touch "$folder/$MARKER"
  # from here on, a failure leaves nothing behind
  trap 'stop_server; remove_folder' EXIT

  root=$(make_server_root)
  echo "$root" >"$folder/server-root"

  as_server_user "$PG_BIN/initdb" -D "$root/data" -U "$user" -A trust --no-sync --no-instructions \
    -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
    { cat "$folder/initdb.log" >&2; die "initdb failed"; }

  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$(pick_port)
    # the settings go into the configuration so that a restart by hand keeps them
    cat >>"$root/data/postgresql.conf" <<EOF

# Tarsel test server (attempt $attempt)
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$root'
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 200
EOF
    if as_server_user "$PG_BIN/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
         -o "-c fsync=off" start >/dev/null 2>&1; then
      started=1
      break
    fi
    # another program took the port between the check and the start: try another one
    grep -qi "could not bind\|address already in use\|could not create any TCP/IP sockets" \
      "$root/server.log" 2>/dev/null || break
  done
  if [[ -z $started ]]; then
    tail -n 20 "$root/server.log" >&2 2>/dev/null || true
    die "the server did not start (log above)"
  fi

  local i
  for ((i = 0; i < 300; i++)); do
    pg_isready -q -h 127.0.0.1 -p "$port" -U "$user" -d postgres && break
    sleep 0.1
  done
  pg_isready -q -h 127.0.0.1 -p "$port" -U "$user" -d postgres ||
    die "the server does not answer on 127.0.0.1:$port"

  createdb -h 127.0.0.1 -p "$port" -U "$user" "$DATABASE" || die "could not create the database $DATABASE"

  write_files "$port" "$user" "$driver"
  verify_dsn || die "the ODBC data source $DSN does not answer (isql output above)"

  trap - EXIT
  echo "pg-test-server: PostgreSQL on 127.0.0.1:$port, data source $DSN; source <($0 env $folder)" >&2
}

cmd_env() {
  [[ -f $folder/env ]] || die "no test server in $folder (start one with: $0 start $folder)"
  cat "$folder/env"
}

cmd_stop() {
  if [[ ! -e $folder ]]; then
    echo "pg-test-server: nothing in $folder to stop" >&2
    return 0
  fi
  [[ -f $folder/$MARKER ]] || die "$folder was not made by this script; not touching it"
  stop_server
  remove_folder
}

PG_BIN=$(find_pg_bin)
export PATH="$PG_BIN:$PATH"

case $command in
  start) cmd_start ;;
  stop) cmd_stop ;;
  env) cmd_env ;;
  *) usage ;;
esac
