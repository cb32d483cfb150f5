# Tagged texts printed on a virtual printer of 300 ppi.
source "$TESTS/support/printers.bash"
virtual_printer Virt300 300 215.9 279.4 6.35
samples="$TESTS/../../resources/samples"
cp "$samples"/SamplPA2.txt "$samples"/edit.bmp .

# Calibrated for the printer first (the first of the list, so the default): "<Printer>" then
# names it. Three pages with their texts, and nothing after "<end>".
"$TAGPRINT" calibrate > /dev/null
grep -q 'PrinterSpecs=Virt300' "$TAGPRINT_SYSDIR/MyApp.ini"
"$TAGPRINT" print SamplPA2.txt --printer Virt300 > said.txt
grep -q '^SamplPA2.txt: 3 pages printed on Virt300' said.txt
pdfinfo out/SamplPA2.pdf | grep -q '^Pages: *3$'
pdftotext -layout out/SamplPA2.pdf text.txt
grep -q 'Quarterly Sales Report' text.txt
grep -q 'Printed on Virt300.' text.txt
if grep -q 'Nothing after the end mark' text.txt; then exit 1; fi
if grep -q '<' text.txt; then echo "a tag was printed"; exit 1; fi

# A font table of its own: the worked example's "Amount" in font 1 at 900 dots, that is 250
# pixels plus the 75-pixel margin: 234 points from the paper's edge.
printf 'Region<f1,p900>Amount\r\n' > one.txt
printf '# face, width, height, style\nARIAL, 0, -10, bold\n, , ,\nTIMES NEW ROMAN,0,-11,\nARIAL,0,-10,\n' > fonts.txt
"$TAGPRINT" print one.txt --printer Virt300 --fonts fonts.txt > /dev/null
pdftotext -bbox out/one.pdf words.html
x=$(grep '>Amount<' words.html | sed 's/.*xMin="\([0-9.]*\)".*/\1/')
awk -v x="$x" 'BEGIN { exit !(x > 232.5 && x < 235.5) }' || { echo "Amount at $x"; exit 1; }
pdffonts out/one.pdf | grep -qi 'bold'

# Failures are one line and non-zero.
if "$TAGPRINT" print missing.txt 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ]
grep -q 'missing.txt' err.txt
if "$TAGPRINT" print one.txt --printer Nowhere 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ]
if "$TAGPRINT" print 2> err.txt; then exit 1; fi
printf 'a,b,c,d\n%.0s' 1 2 3 4 5 6 7 > seven.txt
if "$TAGPRINT" print one.txt --fonts seven.txt 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ]
"$TAGPRINT" print --help | grep -q '^usage: tagprint print'

# Encodings of texts without a byte-order mark: UTF-8 throughout reads as UTF-8 (also across the
# reader's buffer, a character cut at 64 KiB), the OEM code page otherwise, and what is asked
# for or configured wins. Each case: bytes of the text, options, environment, the text printed.
long=$(printf 'x%.0s' $(seq 65535))
while IFS='|' read -r bytes opts env expected; do
  printf "$bytes" > enc.txt
  env $env "$TAGPRINT" print enc.txt --printer Virt300 $opts > /dev/null
  got=$(pdftotext out/enc.pdf - | tr -d '\f' | tail -c 40 | head -1)
  [ "$got" = "$expected" ] || { echo "$bytes $opts $env: printed \"$got\", not \"$expected\""; exit 1; }
done <<'CASES'
Zo\303\253 \316\221\316\270\316\256\316\275\316\261|||Zoë Αθήνα
\304\304\304\277 caf\202|||───┐ café
Zo\303\253|--encoding CP437||Zo├½
Zo\303\253||TAGPRINT_OEM_CP=CP437|Zo├½
CASES
printf '%s\316\221 ok' "$long" > enc.txt
"$TAGPRINT" print enc.txt --printer Virt300 > /dev/null
[ "$(pdftotext out/enc.pdf - | tr -d '\f' | grep -o 'Α ok')" = 'Α ok' ]
