# Runs at the same time keep each other's work: jobs on a numbered output name each get a file of
# their own, corrections to one settings file all count, and runs writing one text file leave it
# whole.
source "$TESTS/support/printers.bash"
virtual_printer Invoices 300 215.9 279.4 6.35 "Output=out/%n-%j.pdf"
runs=8

# Waits for every run started; fails when one failed.
wait_all() {
  local failed=0
  for pid in "$@"; do wait "$pid" || failed=$((failed + 1)); done
  [ "$failed" -eq 0 ] || { echo "$failed of $# runs failed"; return 1; }
}

# Eight jobs at once on out/%n-%j.pdf: eight files, each its own job's (all once said
# invoice-1.pdf, and one document survived).
for n in $(seq 1 "$runs"); do
  mkdir "job$n"
  printf 'Invoice number %s\r\n' "$n" > "job$n/invoice.txt"
done
pids=()
for n in $(seq 1 "$runs"); do
  "$TAGPRINT" print "job$n/invoice.txt" -P Invoices > "said$n.txt" 2> /dev/null &
  pids+=($!)
done
wait_all "${pids[@]}"
[ "$(ls out | wc -l)" -eq "$runs" ] || { ls out; exit 1; }
for n in $(seq 1 "$runs"); do
  file=$(sed -n 's/.*(\(.*\))$/\1/p' "said$n.txt")
  pdftotext "$file" - | grep -q "Invoice number $n" || { echo "$file is not job $n's"; exit 1; }
done

# Eight corrections at once: each reads, corrects and writes the settings under its lock, so
# all eight count (they once ended at 1 to 6).
"$TAGPRINT" calibrate > /dev/null
printf '[MyApp]\r\nPrnUpd=T\r\nPrnLinCor=0\r\nPrnLinPol=-\r\nMultPoint=1.00\r\n' \
  > "$TAGPRINT_SYSDIR/MyApp.ini"
pids=()
for n in $(seq 1 "$runs"); do
  "$TAGPRINT" adjust --remove 1 > /dev/null &
  pids+=($!)
done
wait_all "${pids[@]}"
tr -d '\r' < "$TAGPRINT_SYSDIR/MyApp.ini" | grep -qx "PrnLinCor=$runs"

# Eight reports at once to one text file: every run succeeds and the file is one run's whole
# report (they once all exited 0 and left no file).
printf 'Region,Amount\n' > sales.csv
for n in $(seq 1 3000); do echo "R$((n % 5)),$n"; done >> sales.csv
"$TAGPRINT" report --csv sales.csv --text alone.txt > /dev/null
pids=()
for n in $(seq 1 "$runs"); do
  "$TAGPRINT" report --csv sales.csv --text shared.txt > /dev/null &
  pids+=($!)
done
wait_all "${pids[@]}"
cmp shared.txt alone.txt
[ -z "$(ls -A | grep -E '^\..*\.tp[0-9]+-[0-9]+\.(tmp|part)$|pages-' || true)" ]
