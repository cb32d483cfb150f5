#!/usr/bin/env bash
# A private MariaDB server for tests: mariadb-install-db into a temp directory, the server on a
# unix socket in that directory (no TCP port), so tests never touch the machine's servers.
#
#   eval "$(private_mariadb.sh start)"         # prints export lines, see below
#   private_mariadb.sh stop "$PRIVATE_MARIADB_DIR"
#
# start prints:
#   export PRIVATE_MARIADB_DIR=<dir>              what stop needs
#   export PRIVATE_MARIADB_SOCKET=<dir>/mysqld.sock
#   export PRIVATE_MARIADB_USER=tagprint          a user with every right on the database below
#   export PRIVATE_MARIADB_PASSWORD=<random>      its password, made for this server
#   export PRIVATE_MARIADB_DB=tagprint
#
# The server runs as "nobody" under root. Exit status 2 when the server programs are missing, 1
# when the server did not start.
set -euo pipefail

find_program() {
    local name
    for name in "$@"; do
        for d in /usr/sbin /usr/bin /sbin /bin; do
            if [ -x "$d/$name" ]; then
                echo "$d/$name"
                return 0
            fi
        done
    done
    return 1
}

start() {
    local server install client
    server=$(find_program mariadbd mysqld) || true
    install=$(find_program mariadb-install-db mysql_install_db) || true
    client=$(find_program mariadb mysql) || true
    if [ -z "$server" ] || [ -z "$install" ] || [ -z "$client" ]; then
        echo "private_mariadb: mariadbd, mariadb-install-db or mariadb not found" \
            "(Debian: mariadb-server)" >&2
        exit 2
    fi
    local dir user=()
    dir=$(mktemp -d "${TMPDIR:-/tmp}/tp-mariadb.XXXXXX")
    chmod 755 "$dir"
    mkdir -p "$dir/data" "$dir/tmp"
    if [ "$(id -u)" -eq 0 ]; then
        chown -R 65534:65534 "$dir"
        user=(--user=nobody)
    fi
    local common=(--no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp")
    if ! "$install" "${common[@]}" "${user[@]}" --auth-root-authentication-method=socket \
        --skip-test-db >"$dir/install.log" 2>&1; then
        echo "private_mariadb: mariadb-install-db failed:" >&2
        cat "$dir/install.log" >&2
        exit 1
    fi
    "$server" "${common[@]}" "${user[@]}" --socket="$dir/mysqld.sock" --skip-networking \
        --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" --innodb-buffer-pool-size=64M \
        --innodb-flush-log-at-trx-commit=0 --character-set-server=utf8mb4 \
        --collation-server=utf8mb4_unicode_ci </dev/null >/dev/null 2>&1 &
    local k
    for k in $(seq 1 300); do
        [ -S "$dir/mysqld.sock" ] && "$client" --no-defaults --socket="$dir/mysqld.sock" -uroot \
            -e 'select 1' >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! [ -S "$dir/mysqld.sock" ]; then
        echo "private_mariadb: the server did not start:" >&2
        cat "$dir/error.log" >&2 || true
        exit 1
    fi
    local password
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    # The root account authenticates by the socket's peer: under root that is root, else the
    # user who started the server, who is the server's root then.
    local root=root
    [ "$(id -u)" -eq 0 ] || root=$(id -un)
    "$client" --no-defaults --socket="$dir/mysqld.sock" -u"$root" <<EOF
create database tagprint character set utf8mb4;
create user 'tagprint'@'localhost' identified by '$password';
grant all on tagprint.* to 'tagprint'@'localhost';
EOF
    echo "export PRIVATE_MARIADB_DIR=$dir"
    echo "export PRIVATE_MARIADB_SOCKET=$dir/mysqld.sock"
    echo "export PRIVATE_MARIADB_USER=tagprint"
    echo "export PRIVATE_MARIADB_PASSWORD=$password"
    echo "export PRIVATE_MARIADB_DB=tagprint"
}

stop() {
    local dir=$1
    if [ -f "$dir/mysqld.pid" ]; then
        local pid
        pid=$(cat "$dir/mysqld.pid")
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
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
