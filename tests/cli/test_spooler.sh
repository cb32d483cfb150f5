# Printing through a real spooler: a private cupsd with one PDF queue.
cupsd_script="$TESTS/../support/private_cupsd.sh"
if ! command -v cupsd >/dev/null 2>&1 && [ ! -x /usr/sbin/cupsd ]; then
  echo "no cupsd here: skipped"
  exit 0
fi
eval "$(bash "$cupsd_script" start)"
trap 'bash "$cupsd_script" stop "$PRIVATE_CUPSD_DIR"' EXIT

cat > "$TAGPRINT_PRINTERS" <<'INI'
[Laser600]
Resolution=600
Output=out/%n.pdf
INI

# The queue, then the virtual printers, then "PDF"; the spooler's default carries the mark.
"$TAGPRINT" printers > list.txt
cut -f1 list.txt | tr '\n' ' ' | grep -qx "$PRIVATE_CUPSD_QUEUE Laser600 PDF "
grep -q "^$PRIVATE_CUPSD_QUEUE"$'\t.*\t\\*$' list.txt

# Moving the default moves the mark, and only tagprint's own profile changes.
"$TAGPRINT" default Laser600
"$TAGPRINT" printers > list2.txt
grep -q $'^Laser600\t.*\t\\*$' list2.txt
[ "$(grep -c $'\t\\*$' list2.txt)" -eq 1 ]
lpstat -d | grep -q "$PRIVATE_CUPSD_QUEUE"

# A test page on the queue arrives as a one-page PDF job.
rm -f "$PRIVATE_CUPSD_OUTPUT"
"$TAGPRINT" testpage --printer "$PRIVATE_CUPSD_QUEUE"
for _ in $(seq 1 60); do
  [ -s "$PRIVATE_CUPSD_OUTPUT" ] && pdfinfo "$PRIVATE_CUPSD_OUTPUT" >/dev/null 2>&1 && break
  sleep 0.5
done
pdfinfo "$PRIVATE_CUPSD_OUTPUT" | grep -q '^Pages: *1$'
pdftotext "$PRIVATE_CUPSD_OUTPUT" - | grep -q 'tagprint test page'
