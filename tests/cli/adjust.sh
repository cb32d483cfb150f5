# tagprint adjust: the adjustment dialog's corrections from the command line.
source "$TESTS/support/printers.bash"
virtual_printer Cal600 600 262.46666667 262.46666667 4.23333333
virtual_printer Cal300 300 215.9 279.4 6.35

key() { tr -d '\r' < "$TAGPRINT_SYSDIR/MyApp.ini" | grep -x "$1=.*" | cut -d= -f2-; }

"$TAGPRINT" adjust --help | grep -q '^usage: tagprint adjust'
"$TAGPRINT" adjust > shown.txt
grep -q 'page length: as measured (line adjustment 0)' shown.txt
[ ! -f "$TAGPRINT_SYSDIR/MyApp.ini" ]   # showing writes nothing

# Three lines added, then five removed: two lines fewer.
printf '[MyApp]\r\nPrnLinCor=3\r\nPrnLinPol=+\r\n' > "$TAGPRINT_SYSDIR/MyApp.ini"
"$TAGPRINT" adjust --remove 5 > shown.txt
[ "$(key PrnLinCor)" = 2 ]
[ "$(key PrnLinPol)" = - ]
grep -q 'page length: 2 lines fewer (line adjustment 48)' shown.txt
# What the correction changes, and where it does not show.
grep -q 'a page of 58 lines instead of 60 .*tagprint print prints a text.s pages as the text has them' shown.txt

"$TAGPRINT" adjust --multpoint 1.5 --graphics-down .05 > shown.txt
[ "$(key MultPoint)" = 1.50 ]
[ "$(key BoxCor)" = 0.05 ]
[ "$(key BoxCorPol)" = + ]
[ "$(key PrnLinCor)" = 2 ]

# Bad values are refused before anything is written.
cp "$TAGPRINT_SYSDIR/MyApp.ini" before.ini
for bad in "--add 100" "--remove x" "--multpoint 12" "--graphics-up 1.234" "--add 1 --remove 1" \
           "--printer Nowhere"; do
  if "$TAGPRINT" adjust $bad 2> err.txt; then echo "accepted: $bad"; exit 1; fi
  [ "$(wc -l < err.txt)" -eq 1 ] || { cat err.txt; exit 1; }
  cmp "$TAGPRINT_SYSDIR/MyApp.ini" before.ini
done

# Another printer is calibrated afresh; the default printer stays what it was.
"$TAGPRINT" default Cal600 > /dev/null
"$TAGPRINT" adjust --printer Cal300 > shown.txt
[ "$(key PrinterSpecs)" = Cal300 ]
[ "$(key MultPoint)" = 1.00 ]
[ "$(key PrnUpd)" = T ]
grep -q 'printer: Cal300' shown.txt
"$TAGPRINT" printers | grep -q $'^Cal600\t.*\t\\*$'
