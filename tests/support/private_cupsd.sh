#!/usr/bin/env bash
# A private CUPS spooler for tests: its own ServerRoot, spool, logs and a unix socket in a temp
# directory, so tests never touch the machine's spooler or its queues.
#
#   eval "$(private_cupsd.sh start)"          # prints export lines, see below
#   private_cupsd.sh stop "$PRIVATE_CUPSD_DIR"
#
# start prints:
#   export CUPS_SERVER=<dir>/cups.sock       the socket clients talk to
#   export PRIVATE_CUPSD_DIR=<dir>           what stop needs
#   export PRIVATE_CUPSD_QUEUE=TestPDF       the queue, enabled and accepting, the default
#   export PRIVATE_CUPSD_OUTPUT=<dir>/out/TestPDF.pdf   where the queue writes each job
#
# The queue is a generic PDF printer on a file: device: a PDF job passes the PDF filter and lands
# in the output file (each job replaces the previous one). A raw queue would be simpler, but the
# scheduler runs no process at all for a raw job to a file: device and writes nothing. Nothing is
# installed here: cupsd and lpadmin come from cups, the PPD from cups-filters. Works as root:
# filters run as "lp", so the directories they pass through are made traversable for it.
# PRIVATE_CUPSD_LOGLEVEL=debug makes the scheduler's log (<dir>/log/error_log) verbose.
set -euo pipefail

sbin_path() {
    local name=$1
    for d in /usr/sbin /sbin /usr/bin /bin; do
        if [ -x "$d/$name" ]; then
            echo "$d/$name"
            return 0
        fi
    done
    command -v "$name" 2>/dev/null
}

start() {
    local cupsd lpadmin
    cupsd=$(sbin_path cupsd) || true
    lpadmin=$(sbin_path lpadmin) || true
    if [ -z "$cupsd" ] || [ -z "$lpadmin" ]; then
        echo "private_cupsd: cupsd or lpadmin not found" >&2
        exit 2
    fi

    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/tp-cupsd.XXXXXX")
    chmod 755 "$dir"
    mkdir -p "$dir/etc" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
    # The file: backend runs as lp and must be able to write the job's output.
    chmod 1777 "$dir/out"

    local run_user=lp run_group=lp
    getent passwd lp >/dev/null 2>&1 || run_user=nobody
    getent group lp >/dev/null 2>&1 || run_group=nogroup

    cat >"$dir/etc/cups-files.conf" <<EOF
User $run_user
Group $run_group
SystemGroup root
FileDevice Yes
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/spool/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
EOF

    cat >"$dir/etc/cupsd.conf" <<EOF
LogLevel ${PRIVATE_CUPSD_LOGLEVEL:-warn}
Listen $dir/cups.sock
Browsing Off
BrowseLocalProtocols none
DefaultShared No
DefaultAuthType None
WebInterface No
MaxJobs 50
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
EOF
    chmod 644 "$dir/etc/cupsd.conf" "$dir/etc/cups-files.conf"

    if ! "$cupsd" -t -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        >"$dir/log/cupsd.out" 2>&1; then
        echo "private_cupsd: configuration refused:" >&2
        cat "$dir/log/cupsd.out" >&2 || true
        rm -rf "$dir"
        exit 1
    fi
    # In the foreground, so that its pid is ours to stop; its output goes to the log so that a
    # caller reading this script's output is not held open by it.
    "$cupsd" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        </dev/null >>"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"
    local i
    for i in $(seq 1 200); do
        [ -S "$dir/cups.sock" ] && break
        if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
            break
        fi
        sleep 0.05
    done
    if [ ! -S "$dir/cups.sock" ]; then
        echo "private_cupsd: cupsd did not start:" >&2
        cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
        stop "$dir"
        exit 1
    fi

    export CUPS_SERVER="$dir/cups.sock"
    local queue=TestPDF
    local model=(-m raw)
    local ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
    [ -f "$ppd" ] && model=(-P "$ppd")
    if ! "$lpadmin" -p "$queue" -E -v "file://$dir/out/$queue.pdf" "${model[@]}" \
        >"$dir/log/lpadmin.out" 2>&1 || ! "$lpadmin" -d "$queue" >>"$dir/log/lpadmin.out" 2>&1; then
        echo "private_cupsd: lpadmin failed:" >&2
        cat "$dir/log/lpadmin.out" "$dir/log/error_log" >&2 2>/dev/null || true
        stop "$dir"
        exit 1
    fi

    echo "export CUPS_SERVER=$dir/cups.sock"
    echo "export PRIVATE_CUPSD_DIR=$dir"
    echo "export PRIVATE_CUPSD_QUEUE=$queue"
    echo "export PRIVATE_CUPSD_OUTPUT=$dir/out/$queue.pdf"
}

stop() {
    local dir=${1:-}
    if [ -z "$dir" ] || [ ! -d "$dir" ] || [ ! -f "$dir/etc/cups-files.conf" ]; then
        echo "private_cupsd: stop needs the directory printed by start" >&2
        exit 2
    fi
    if [ -f "$dir/cupsd.pid" ]; then
        local pid
        pid=$(cat "$dir/cupsd.pid")
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null || true
            local i
            for i in $(seq 1 100); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.05
            done
            kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -rf "$dir"
}

case "${1:-}" in
    start) start ;;
    stop) stop "${2:-}" ;;
    *)
        echo "usage: $0 start | stop DIR" >&2
        exit 2
        ;;
esac
