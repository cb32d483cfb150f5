# Jobs on a spooler queue of 1,200 dpi (a PDF queue of a private cupsd): the settings made for
# the built-in printer fit the queue for the run without being written, and copies, sides and
# orientation reach the spooler with the job.
cupsd_script="$TESTS/../support/private_cupsd.sh"
if ! command -v cupsd > /dev/null 2>&1 && [ ! -x /usr/sbin/cupsd ]; then
  echo "no cupsd here: skipped"
  exit 0
fi
eval "$(bash "$cupsd_script" start)"
trap 'bash "$cupsd_script" stop "$PRIVATE_CUPSD_DIR"' EXIT
lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
queue=Q1200
output="$PRIVATE_CUPSD_DIR/out/$queue.pdf"
"$lpadmin" -p "$queue" -E -v "file://$output" -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd \
  -o Resolution=1200dpi -o job-hold-until-default=indefinite 2> /dev/null
"$TAGPRINT" caps -P "$queue" | grep -qx 'LOGPIXELSX=1200'
jobs() { python3 "$TESTS/support/ipp_jobs.py" "$queue" "$@"; }
# Releases the one job the queue holds and waits until the spooler has written it out.
release() {
  local id
  id=$(jobs | sed -n 's/.*job-id=\([0-9]*\).*/\1/p')
  [ "$(echo "$id" | wc -l)" -eq 1 ] || { echo "not one job: $id"; exit 1; }
  rm -f "$output"
  lp -i "$id" -H resume > /dev/null
  for _ in $(seq 1 120); do
    [ -z "$(jobs)" ] && [ -s "$output" ] && pdfinfo "$output" > /dev/null 2>&1 && return 0
    sleep 0.5
  done
  echo "job $id was not printed"; exit 1
}
samples="$TESTS/../../resources/samples"
cp "$samples"/SamplPA2.txt "$samples"/edit.bmp .

"$TAGPRINT" default PDF > /dev/null
"$TAGPRINT" calibrate > /dev/null
settings="$TAGPRINT_SYSDIR/MyApp.ini"
tr -d '\r' < "$settings" | grep -qx 'PrinterSpecs=PDF'
cp "$settings" before.ini

# The reference: the queue calibrated for itself, under a settings name of its own.
"$TAGPRINT" adjust --name Queue --printer "$queue" > /dev/null
"$TAGPRINT" print SamplPA2.txt --name Queue --printer "$queue" > /dev/null
release
cp "$output" calibrated.pdf

# MyApp.ini made for PDF: one job on the queue, one line naming the values used, the text where
# the calibrated job puts it, the settings file byte for byte as it was.
"$TAGPRINT" print SamplPA2.txt --printer "$queue" > said.txt 2> err.txt
grep -q "^SamplPA2.txt: 3 pages printed on $queue" said.txt
[ "$(wc -l < err.txt)" -eq 1 ]
grep -q "calibrated for PDF; on $queue this run uses its automatic values (MultPoint 4.00, BoxCor" err.txt
release
cmp before.ini "$settings"
python3 "$TESTS/support/same_words.py" calibrated.pdf "$output"
pdftotext "$output" - | grep -q "Printed on $queue."

# Copies and sides go with the job; --landscape and --pages shape the document it carries.
"$TAGPRINT" print SamplPA2.txt -P "$queue" --copies 2 --duplex long --landscape --pages 1 \
  > said.txt 2> /dev/null
grep -q ": 1 of [0-9]* pages printed on $queue" said.txt
jobs | grep -q 'copies=2'
jobs | grep -q 'sides=two-sided-long-edge'
document=$(ls "$PRIVATE_CUPSD_DIR"/spool/d*)
pdfinfo "$document" | grep -q '^Pages: *1$'
pdfinfo "$document" | grep -Eq '^Page size: *(841|842)(\.[0-9]+)? x 595(\.[0-9]+)? pts'
pdftotext "$document" - | grep -q 'Quarterly Sales Report'
release
cmp before.ini "$settings"

# A stopped queue that accepts jobs is ready: it takes the job, which waits there (as lp leaves
# it), and stderr says so; a queue that rejects jobs is not ready and nothing is printed.
cupsdisable=$(command -v cupsdisable || echo /usr/sbin/cupsdisable)
cupsenable=$(command -v cupsenable || echo /usr/sbin/cupsenable)
cupsreject=$(command -v cupsreject || echo /usr/sbin/cupsreject)
cupsaccept=$(command -v cupsaccept || echo /usr/sbin/cupsaccept)
"$cupsdisable" "$queue"
"$TAGPRINT" print SamplPA2.txt -P "$queue" > said.txt 2> err.txt
grep -q "^SamplPA2.txt: 3 pages printed on $queue" said.txt
grep -q "the queue $queue takes jobs but does not print now" err.txt
if grep -q 'not connected\|YES' err.txt; then echo "a stopped queue was asked about:"; cat err.txt; exit 1; fi
[ "$(jobs | wc -l)" -eq 1 ]
"$cupsenable" "$queue"
release
"$cupsreject" "$queue"
if "$TAGPRINT" print SamplPA2.txt -P "$queue" > said.txt 2> err.txt; then
  echo "a queue that rejects jobs took one"; exit 1
fi
grep -q "not ready (the queue $queue rejects jobs" err.txt
[ -z "$(jobs)" ]
"$cupsaccept" "$queue"
