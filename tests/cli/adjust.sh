# tagprint adjust: the adjustment dialog's corrections from the command line.
cat > "$TAGPRINT_PRINTERS" <<'INI'
[Cal600]
Resolution=600
PaperWidth=262.46666667
PaperHeight=262.46666667
MarginLeft=4.23333333
MarginTop=4.23333333
MarginRight=4.23333333
MarginBottom=4.23333333
Output=out/%n.pdf
[Cal300]
Resolution=300
PaperWidth=215.9
PaperHeight=279.4
MarginLeft=6.35
MarginTop=6.35
MarginRight=6.35
MarginBottom=6.35
Output=out/%n.pdf
INI

key() { tr -d '\r' < MyApp.ini | grep -x "$1=.*" | cut -d= -f2-; }

"$TAGPRINT" adjust --help | grep -q '^usage: tagprint adjust'
"$TAGPRINT" adjust > shown.txt
grep -q 'page length: as measured (line adjustment 0)' shown.txt
[ ! -f MyApp.ini ]   # showing writes nothing

# Three lines added, then five removed: two lines fewer.
printf '[MyApp]\r\nPrnLinCor=3\r\nPrnLinPol=+\r\n' > MyApp.ini
"$TAGPRINT" adjust --remove 5 > shown.txt
[ "$(key PrnLinCor)" = 2 ] && [ "$(key PrnLinPol)" = - ]
grep -q 'page length: 2 lines fewer (line adjustment 48)' shown.txt

"$TAGPRINT" adjust --multpoint 1.5 --graphics-down .05 > shown.txt
[ "$(key MultPoint)" = 1.50 ] && [ "$(key BoxCor)" = 0.05 ] && [ "$(key BoxCorPol)" = + ]
[ "$(key PrnLinCor)" = 2 ]

# Bad values are refused before anything is written.
cp MyApp.ini before.ini
for bad in "--add 100" "--remove x" "--multpoint 12" "--graphics-up 1.234" "--add 1 --remove 1" \
           "--printer Nowhere"; do
  if "$TAGPRINT" adjust $bad 2> err.txt; then echo "accepted: $bad"; exit 1; fi
  [ "$(wc -l < err.txt)" -eq 1 ] || { cat err.txt; exit 1; }
  cmp MyApp.ini before.ini
done

# Another printer is calibrated afresh; the default printer stays what it was.
"$TAGPRINT" default Cal600 > /dev/null
"$TAGPRINT" adjust --printer Cal300 > shown.txt
[ "$(key PrinterSpecs)" = Cal300 ] && [ "$(key MultPoint)" = 1.00 ] && [ "$(key PrnUpd)" = T ]
grep -q 'printer: Cal300' shown.txt
"$TAGPRINT" printers | grep -q $'^Cal600\t.*\t\\*$'
