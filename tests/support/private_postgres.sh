#!/usr/bin/env bash
# A private PostgreSQL cluster for tests: initdb into a temp directory, the server listening on a
# unix socket in that directory only (no TCP port), so tests never touch the machine's servers.
#
#   eval "$(private_postgres.sh start)"        # prints export lines, see below
#   private_postgres.sh stop "$PRIVATE_PG_DIR"
#
# start prints:
#   export PRIVATE_PG_DIR=<dir>            what stop needs
#   export PRIVATE_PG_SOCKET=<dir>/sock    the socket directory (libpq's host)
#   export PRIVATE_PG_USER=tagprint        a superuser that needs no password on the socket
#   export PRIVATE_PG_DB=tagprint          an empty database owned by it
#   export PRIVATE_PG_READER=reader        a user that must give its password (scram-sha-256)
#   export PRIVATE_PG_READER_PASSWORD=<random>   that password, made for this cluster
#   export PRIVATE_PG_BIN=<dir>            the server's programs (pg_ctl, psql ...)
#
# PostgreSQL refuses to run as root: under root the cluster belongs to "nobody", in a directory
# that user owns. Clients of any user reach the socket (trust on local connections, nothing else
# listens). Exit status 2 when the server programs are missing, 1 when the server did not start.
set -euo pipefail

pg_bin() {
    local d
    for d in /usr/lib/postgresql/*/bin; do
        [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && echo "$d"
    done | sort -V | tail -n 1
}

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        # From "/": the caller's directory may be closed to that user.
        (cd / && setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/ "$@")
    else
        "$@"
    fi
}

start() {
    local bin
    bin=$(pg_bin)
    if [ -z "$bin" ]; then
        echo "private_postgres: initdb and pg_ctl not found (Debian: postgresql)" >&2
        exit 2
    fi
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/tp-pg.XXXXXX")
    chmod 755 "$dir"
    mkdir -p "$dir/sock"
    [ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$dir"
    if ! as_owner "$bin/initdb" -D "$dir/data" -U tagprint -A trust -E UTF8 --locale=C.UTF-8 \
        >"$dir/initdb.log" 2>&1; then
        echo "private_postgres: initdb failed:" >&2
        cat "$dir/initdb.log" >&2
        exit 1
    fi
    # The reader gives a password; every other user of the socket is trusted.
    sed -i '1i local all reader scram-sha-256' "$dir/data/pg_hba.conf"
    if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -k $dir/sock -c fsync=off -c full_page_writes=off" \
        start >"$dir/pg_ctl.log" 2>&1; then
        echo "private_postgres: the server did not start:" >&2
        cat "$dir/pg_ctl.log" "$dir/server.log" >&2 || true
        exit 1
    fi
    as_owner "$bin/createdb" -h "$dir/sock" -U tagprint tagprint >/dev/null
    local password
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    as_owner "$bin/psql" -q -h "$dir/sock" -U tagprint -d tagprint \
        -c "create role reader login password '$password'" \
        -c "grant pg_read_all_data to reader" >/dev/null
    echo "export PRIVATE_PG_DIR=$dir"
    echo "export PRIVATE_PG_SOCKET=$dir/sock"
    echo "export PRIVATE_PG_USER=tagprint"
    echo "export PRIVATE_PG_DB=tagprint"
    echo "export PRIVATE_PG_READER=reader"
    echo "export PRIVATE_PG_READER_PASSWORD=$password"
    echo "export PRIVATE_PG_BIN=$bin"
}

stop() {
    local dir=$1 bin
    bin=$(pg_bin)
    [ -d "$dir/data" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop \
        >/dev/null 2>&1 || true
    rm -rf "$dir"
}

case "${1:-}" in
start) start ;;
stop) stop "$2" ;;
*)
    echo "usage: $0 start | stop DIR" >&2
    exit 2
    ;;
esac
