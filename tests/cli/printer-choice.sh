# The printer asked for decides where a job goes; without one, the settings file's printer, else
# the default. The summary names the printer actually used, where the document went and, for a
# printer not asked for, why it was that one; tagprint's default printer in win.ini is never
# changed by a run, however it ends, and tagprint default makes every command print there.
source "$TESTS/support/printers.bash"
virtual_printer Virt300 300 215.9 279.4 6.35 "Output=virt/%n.pdf"
virtual_printer Laser600 600 215.9 279.4 4.2333 "Output=laser/%n.pdf"
printf 'On <Printer>.\r\n' > one.txt

"$TAGPRINT" default Virt300 > /dev/null
cp "$TAGPRINT_SYSDIR/win.ini" win.before

# Calibrated for Virt300, the default: a plain run goes there.
"$TAGPRINT" calibrate > /dev/null
"$TAGPRINT" print one.txt > said.txt
grep -qx 'one.txt: 1 page printed on Virt300 (.*/virt/one.pdf); MyApp.ini names Virt300' said.txt

# Asked for, Laser600 it is, whatever the settings file names; -P and -d are the same.
for option in --printer -P -d; do
  rm -rf laser virt
  "$TAGPRINT" print one.txt "$option" Laser600 > said.txt
  grep -qx 'one.txt: 1 page printed on Laser600 (.*/laser/one.pdf)' said.txt
  [ -f laser/one.pdf ] && [ ! -e virt ]
done

# The settings file names Laser600 now: a plain run follows it and says so, --printer still
# decides; report and testpage print on the default printer and say that.
"$TAGPRINT" adjust --printer Laser600 > /dev/null
rm -rf laser virt
"$TAGPRINT" print one.txt > said.txt
grep -qx 'one.txt: 1 page printed on Laser600 (.*/laser/one.pdf); MyApp.ini names Laser600' said.txt
pdftotext laser/one.pdf - | grep -q 'On Laser600.'
"$TAGPRINT" print one.txt --keep-printer > said.txt
grep -qx 'one.txt: 1 page printed on Virt300 (.*/virt/one.pdf); Virt300 is the default printer' \
  said.txt
"$TAGPRINT" print one.txt --printer Virt300 > said.txt
grep -qx 'one.txt: 1 page printed on Virt300 (.*/virt/one.pdf)' said.txt
printf 'a\r\n1\r\n' > one.csv
"$TAGPRINT" report --csv one.csv -P Virt300 > said.txt
grep -qx 'report printed on Virt300: 1 page, 1 record -> .*/virt/one.pdf' said.txt
"$TAGPRINT" report --csv one.csv > said.txt
grep -qx 'report printed on Virt300: 1 page, 1 record -> .*/virt/one.pdf; Virt300 is the default printer' said.txt
"$TAGPRINT" testpage -d Laser600 > said.txt
grep -qx 'test page printed on Laser600: .*/laser/.*pdf' said.txt
"$TAGPRINT" testpage > said.txt
grep -qx 'test page printed on Virt300: .*/virt/.*pdf; Virt300 is the default printer' said.txt
cmp win.before "$TAGPRINT_SYSDIR/win.ini"

# tagprint default makes every command print on its printer: the command line's settings, made
# for another printer, are calibrated for it (and say so); those already made for it are kept.
cp "$TAGPRINT_SYSDIR/win.ini" win.saved
"$TAGPRINT" default Laser600 > said.txt
grep -qx 'default printer: Laser600' said.txt
[ "$(wc -l < said.txt)" -eq 1 ]  # MyApp.ini was made for Laser600 already
"$TAGPRINT" default Virt300 > said.txt
grep -qx ".*/MyApp.ini: calibrated for Virt300 (it was for Laser600)" said.txt
tr -d '\r' < "$TAGPRINT_SYSDIR/MyApp.ini" | grep -qx 'PrinterSpecs=Virt300'
tr -d '\r' < "$TAGPRINT_SYSDIR/MyApp.ini" | grep -qx 'MultPoint=1.00'
rm -rf laser virt
"$TAGPRINT" print one.txt > said.txt
grep -qx 'one.txt: 1 page printed on Virt300 (.*/virt/one.pdf); MyApp.ini names Virt300' said.txt
"$TAGPRINT" adjust --printer Laser600 > /dev/null
cp win.saved "$TAGPRINT_SYSDIR/win.ini"

# Killed at any moment, or run side by side, a job never leaves win.ini changed. The count is
# kept small here; KILLS=50 runs more by hand.
python3 - <<'PY'
with open("big.txt", "w", newline="") as f:
    for page in range(1, 201):
        f.write(f"<t>Page No. {page}\r\n")
        for line in range(1, 56):
            f.write(f"<f1>line {line} of page {page}<f2,p800>{page * line}\r\n")
PY
for _ in $(seq "${KILLS:-10}"); do
  "$TAGPRINT" print big.txt --printer Laser600 > /dev/null 2>&1 &
  pid=$!
  sleep "$(python3 -c 'import random; print(random.uniform(0, 1.2))')"
  kill -9 "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  cmp win.before "$TAGPRINT_SYSDIR/win.ini"
done
rm -rf laser virt
"$TAGPRINT" print one.txt --printer Laser600 > laser.txt &
first=$!
"$TAGPRINT" print one.txt --printer Virt300 > virt.txt
wait "$first"
grep -qx 'one.txt: 1 page printed on Laser600 (.*/laser/one.pdf)' laser.txt
grep -qx 'one.txt: 1 page printed on Virt300 (.*/virt/one.pdf)' virt.txt
cmp win.before "$TAGPRINT_SYSDIR/win.ini"
"$TAGPRINT" printers | grep -q $'^Virt300\t.*\t\\*$'
