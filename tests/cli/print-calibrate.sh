# Automatic calibration from the command line, on the 600 ppi printer whose printable area is
# 6000 x 6000 pixels (254 mm) with 100-pixel margins.
source "$TESTS/support/printers.bash"
virtual_printer Cal600 600 262.46666667 262.46666667 4.23333333

key() { tr -d '\r' < MyApp.ini | grep -x "$1=.*" | cut -d= -f2-; }

"$TAGPRINT" calibrate --name MyApp > first.txt
[ -f MyApp.ini ]
for kv in MultPoint=2.00 BoxCor=0.14 BoxCorPol=+ BoxCorH=0.04 BoxCorPolH=- PrnLinCor=0 \
          PrnLinPol=- PrnUpd=T PrinterSpecs=Cal600; do
  [ "$(key "${kv%%=*}")" = "${kv#*=}" ] || { echo "expected $kv"; cat MyApp.ini; exit 1; }
done
grep -q 'MultPoint=2.00' first.txt

# A second run writes nothing.
cp MyApp.ini before.ini
"$TAGPRINT" calibrate --name MyApp > second.txt
cmp MyApp.ini before.ini
grep -q 'nothing written' second.txt

# --force measures again and writes the same values.
"$TAGPRINT" calibrate --name MyApp --force > forced.txt
[ "$(key BoxCor)" = "0.14" ]

# Another settings name is a file of its own.
"$TAGPRINT" calibrate --name Payroll > /dev/null
[ -f Payroll.ini ]

"$TAGPRINT" calibrate --help | grep -q '^usage: tagprint calibrate'
if "$TAGPRINT" calibrate --bogus 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ]
