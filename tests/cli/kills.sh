# Runs killed at random moments lose nothing: a text file, a PDF and a spool job's output are
# each their old or their whole new self, never torn; what a killed run left is dealt with by the
# next run; spool files stay until their document has taken its place; a crash leaves its error
# report and no page directory.
#
# TAGPRINT_KILLS runs of each kind are killed (default 20, to keep the suite quick; the checks
# were made with 100: TAGPRINT_KILLS=100).
kills="${TAGPRINT_KILLS:-20}"
export TAGPRINT_TRANSFER="$PWD/transfer"

python3 - <<'PY'
for name, rows in (("old.csv", 300), ("sales.csv", 40000)):
    with open(name, "w") as out:
        out.write("Region,Item,Units,Amount\n")
        for i in range(rows):
            out.write("R%d,item %d,%d,%d.%02d\n" % (i % 7, i, i % 13, i, i % 100))
PY

# A killed run waits a random part of a whole run's time (seconds, three decimals).
whole_run_ms() {
  local start=$(date +%s%N)
  "$@" > /dev/null
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}
random_wait() { awk -v ms="$1" -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.3f", rand() * ms / 1000 }'; }

# What runs left beside the outputs: temporary names, and whole documents kept for the user.
temporaries() { ls -A | grep -E '^\..*\.tp[0-9]+-[0-9]+\.(tmp|part)$' || true; }

# --- report --text: the old file or the new one, never a torn one ------------------------------
"$TAGPRINT" report --csv old.csv --text report.txt > /dev/null
cp report.txt old.txt
ms=$(whole_run_ms "$TAGPRINT" report --csv sales.csv --text new.txt)
torn=0
for run in $(seq 1 "$kills"); do
  cp old.txt report.txt
  "$TAGPRINT" report --csv sales.csv --text report.txt > /dev/null 2>&1 &
  sleep "$(random_wait "$ms")"
  kill -9 $! 2> /dev/null || true
  wait $! 2> /dev/null || true
  cmp -s report.txt old.txt || cmp -s report.txt new.txt || { torn=$((torn + 1)); echo "run $run: torn"; }
  [ -z "$(ls -A | grep 'pages-' || true)" ] || { echo "run $run left a page count copy"; exit 1; }
done
[ "$torn" -eq 0 ]
# The next run leaves nothing behind; a whole document a kill caught just as it took its place
# is kept under its own name, and is whole.
"$TAGPRINT" report --csv sales.csv --text report.txt > /dev/null 2> next.txt
cmp report.txt new.txt
[ -z "$(temporaries)" ] || { echo "left: $(temporaries)"; exit 1; }
for kept in report.recovered-*.txt; do
  [ -e "$kept" ] || continue
  cmp "$kept" new.txt
  grep -q "it is kept as $kept" next.txt
  rm "$kept"
done

# --- print -o: the same for a PDF --------------------------------------------------------------
awk 'BEGIN { for (i = 1; i <= 60000; i++) printf "ledger line %d\r\n", i }' > ledger.txt
printf 'the old document\r\n' > old-doc.txt
"$TAGPRINT" print old-doc.txt -o doc.pdf > /dev/null
cp doc.pdf old.pdf
ms=$(whole_run_ms "$TAGPRINT" print ledger.txt -o new.pdf)
pages=$(pdfinfo new.pdf | awk '/^Pages:/ { print $2 }')
for run in $(seq 1 "$kills"); do
  "$TAGPRINT" print ledger.txt -o doc.pdf > /dev/null 2>&1 &
  sleep "$(random_wait "$ms")"
  kill -9 $! 2> /dev/null || true
  wait $! 2> /dev/null || true
  # Old, or a whole new document; a run that ended before the kill replaced it whole.
  if ! cmp -s doc.pdf old.pdf; then
    pdfinfo doc.pdf | grep -q "^Pages: *$pages$" || { echo "run $run: doc.pdf is torn"; exit 1; }
    cp old.pdf doc.pdf
  fi
done
"$TAGPRINT" print old-doc.txt -o other.pdf > /dev/null 2>&1
[ -z "$(temporaries)" ] || { echo "left: $(temporaries)"; exit 1; }
rm -f doc.recovered-*.pdf

# --- a spool job: its files stay until its document has taken its place ------------------------
mkdir spool
make_spool() {
  for n in 1 2; do
    awk -v n="$n" 'BEGIN { for (i = 1; i <= 20000; i++) printf "spool %s line %s\r\n", n, i }' \
      > "spool/s$n.spl"
  done
}
make_spool
ms=$(whole_run_ms "$TAGPRINT" print --spool spool/s1.spl spool/s2.spl -o spool.pdf)
[ ! -e spool/s1.spl ] && [ ! -e spool/s2.spl ]
pages=$(pdfinfo spool.pdf | awk '/^Pages:/ { print $2 }')
for run in $(seq 1 "$kills"); do
  make_spool
  rm -f spool.pdf
  "$TAGPRINT" print --spool spool/s1.spl spool/s2.spl -o spool.pdf > /dev/null 2>&1 &
  sleep "$(random_wait "$ms")"
  kill -9 $! 2> /dev/null || true
  wait $! 2> /dev/null || true
  # Every spool file is there, or the whole document is, and a spool file went only after it.
  for n in 1 2; do
    if [ ! -e "spool/s$n.spl" ]; then
      [ -e spool.pdf ] || { echo "run $run: s$n.spl gone, no document"; exit 1; }
      pdfinfo spool.pdf | grep -q "^Pages: *$pages$" || { echo "run $run: document torn"; exit 1; }
    fi
  done
done

# --- a crash: the error report, and no page directory left -------------------------------------
awk 'BEGIN { for (i = 1; i <= 2000000; i++) printf "line %d of a long text\r\n", i }' > huge.txt
mkdir -p transfer
status=0
(
  "$TAGPRINT" print huge.txt --preview > /dev/null 2> crash.txt &
  crashing=$!
  # Crashed once its preview job has a page directory, as a fault would in the middle of it.
  for _ in $(seq 1 100); do
    ls "$TEMP" | grep -q '^tagprint-pages-' && break
    sleep 0.05
  done
  kill -SEGV "$crashing"
  wait "$crashing"
) || status=$?
[ "$status" -eq 1 ] || { echo "a crash exited $status"; cat crash.txt; exit 1; }
grep -q 'Fatal signal 11 (SEGV)' Error.log
[ -z "$(ls "$TEMP" | grep '^tagprint-pages-' || true)" ] || { echo "page directory left"; exit 1; }
