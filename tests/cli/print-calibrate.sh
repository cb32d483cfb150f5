# Automatic calibration from the command line, on the 600 ppi printer whose printable area is
# 6000 x 6000 pixels (254 mm) with 100-pixel margins.
source "$TESTS/support/printers.bash"
virtual_printer Cal600 600 262.46666667 262.46666667 4.23333333

key() { tr -d '\r' < "$TAGPRINT_SYSDIR/MyApp.ini" | grep -x "$1=.*" | cut -d= -f2-; }

"$TAGPRINT" calibrate --name MyApp > first.txt
[ -f "$TAGPRINT_SYSDIR/MyApp.ini" ] && [ ! -e MyApp.ini ]
for kv in MultPoint=2.00 BoxCor=0.14 BoxCorPol=+ BoxCorH=0.04 BoxCorPolH=- PrnLinCor=0 \
          PrnLinPol=- PrnUpd=T PrinterSpecs=Cal600; do
  [ "$(key "${kv%%=*}")" = "${kv#*=}" ] || { echo "expected $kv"; cat "$TAGPRINT_SYSDIR/MyApp.ini"; exit 1; }
done
grep -q 'MultPoint=2.00' first.txt

# A second run writes nothing.
cp "$TAGPRINT_SYSDIR/MyApp.ini" before.ini
"$TAGPRINT" calibrate --name MyApp > second.txt
cmp "$TAGPRINT_SYSDIR/MyApp.ini" before.ini
grep -q 'nothing written' second.txt

# --force measures again and writes the same values.
"$TAGPRINT" calibrate --name MyApp --force > forced.txt
[ "$(key BoxCor)" = "0.14" ]

# Another settings name is a file of its own.
"$TAGPRINT" calibrate --name Payroll > /dev/null
[ -f "$TAGPRINT_SYSDIR/Payroll.ini" ]

"$TAGPRINT" calibrate --help | grep -q '^usage: tagprint calibrate'
if "$TAGPRINT" calibrate --bogus 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ]

# A name with a "/" is the file itself, its section the file's name; nothing goes to the system
# directory then.
mkdir conf
"$TAGPRINT" calibrate --name conf/Shop > /dev/null
tr -d '\r' < conf/Shop.ini | grep -qx '\[Shop\]'
"$TAGPRINT" calibrate --name conf/Shop.ini > again.txt
grep -q 'nothing written' again.txt
[ ! -e "$TAGPRINT_SYSDIR/Shop.ini" ]
if "$TAGPRINT" calibrate --name conf/ 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ]
