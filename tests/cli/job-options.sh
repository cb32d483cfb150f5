# Job options as lp and enscript users type them: -o FILE, "-" for standard input, --pages,
# --landscape, --paper; each mistake is one line naming the option.
samples="$TESTS/../../resources/samples"
mkdir work elsewhere
cd work

# On a fresh system directory: the document goes exactly to the file asked for, the settings to
# the system directory, and nothing at all into the current directory.
"$TAGPRINT" print "$samples/SamplPA2.txt" -o ../elsewhere/x.pdf > said.out
mv said.out ..
[ -z "$(ls -A)" ]
[ "$(ls -A ../elsewhere)" = x.pdf ]
grep -qx "$samples/SamplPA2.txt: 3 pages printed on PDF (../elsewhere/x.pdf)" ../said.out
[ -f "$TAGPRINT_SYSDIR/MyApp.ini" ]
pdfinfo ../elsewhere/x.pdf | grep -q '^Pages: *3$'
[ "$(pdfimages -list ../elsewhere/x.pdf | tail -n +3 | wc -l)" -ge 1 ]   # the bitmap beside the text
# ... and the same layout as after "calibrate".
"$TAGPRINT" calibrate > /dev/null
"$TAGPRINT" print "$samples/SamplPA2.txt" -o ../elsewhere/after.pdf > /dev/null
cmp <(pdftotext -bbox ../elsewhere/x.pdf - | grep '<word') \
    <(pdftotext -bbox ../elsewhere/after.pdf - | grep '<word')
cd ..

# --pages: the 2nd and 3rd pages only, in a 2-page document.
"$TAGPRINT" print "$samples/SamplPA2.txt" -o pages.pdf --pages 2-3 > said.txt
grep -q ': 2 of 3 pages printed on PDF (pages.pdf)$' said.txt
pdfinfo pages.pdf | grep -q '^Pages: *2$'
[ "$(pdftotext -f 1 -l 1 -layout pages.pdf - | grep -o 'Page No\. *[0-9]*' | tr -s ' ')" = 'Page No. 2' ]
[ "$(pdftotext -f 2 -l 2 -layout pages.pdf - | grep -o 'Page No\. *[0-9]*' | tr -s ' ')" = 'Page No. 3' ]

# None of the pages selected: nothing printed, and a file already there stays as it was.
cp pages.pdf kept.pdf
if "$TAGPRINT" print "$samples/SamplPA2.txt" -o pages.pdf --pages 7- 2> err.txt; then exit 1; fi
grep -q 'none of them in --pages 7-' err.txt
cmp pages.pdf kept.pdf
[ -z "$(ls -A | grep '\.part$')" ]

# What runs killed while writing left is dealt with by the next run writing into the directory,
# whatever file it writes: a half-written file is removed, a whole document a run killed as it
# put it in place is kept under a name the user can find and named on stderr; a running run's
# file is not touched.
dead=$(sh -c 'echo $$')
touch ".pages.pdf.tp$dead-0.tmp" ".pages.pdf.tp$$-0.tmp"
cp kept.pdf ".invoice.pdf.tp$dead-1.part"
"$TAGPRINT" print "$samples/SamplPA2.txt" -o other.pdf > /dev/null 2> err.txt
[ "$(ls -A | grep '\.tmp$')" = ".pages.pdf.tp$$-0.tmp" ]
[ -z "$(ls -A | grep '\.part$')" ]
cmp kept.pdf "invoice.recovered-$dead.pdf"
grep -qx "tagprint: a run killed as it put its document in place left it whole beside invoice.pdf: it is kept as invoice.recovered-$dead.pdf" err.txt
rm ".pages.pdf.tp$$-0.tmp"

# Orientation and paper shape the page of the PDF.
printf 'Orientation and paper\r\n' > short.txt
for case in "--landscape:842 x 595" "--paper Legal:612 x 1008" "--paper letter --landscape:792 x 612" \
            "--paper 216x140mm:612 x 397"; do
  args=${case%%:*} size=${case#*:}
  "$TAGPRINT" print short.txt -o shape.pdf $args > /dev/null
  pdfinfo shape.pdf | grep -Eq "^Page size: *${size// /(\\.[0-9]+)? } pts" \
    || { echo "$args: $(pdfinfo shape.pdf | grep 'Page size')"; exit 1; }
done
"$TAGPRINT" testpage -o test.pdf --landscape > said.txt
grep -qx 'test page printed on PDF: test.pdf' said.txt
pdfinfo test.pdf | grep -Eq '^Page size: *842(\.0+)? x 595'
printf 'Region,Amount\r\nEast,10.50\r\n' > sales.csv
"$TAGPRINT" report --csv sales.csv -o report.pdf --paper Legal > said.txt
grep -q '^report printed on PDF: 1 page, 1 record -> report.pdf$' said.txt
pdfinfo report.pdf | grep -Eq '^Page size: *612(\.0+)? x 1008'

# Standard input is a text like any other.
printf 'From a pipe\r\n' | "$TAGPRINT" print - -o piped.pdf > said.txt
grep -qx -- '-: 1 page printed on PDF (piped.pdf)' said.txt
pdftotext piped.pdf - | grep -q 'From a pipe'
[ -z "$(ls -A "$TEMP")" ]

# Mistakes: one line naming what is wrong, nothing written.
for case in "2:print short.txt --pages 3-1" "2:print short.txt --pages x" "2:print short.txt --copies 0" \
            "2:print short.txt --copies 1000" "2:print short.txt --paper A9" "2:print short.txt --duplex both" \
            "2:print - - -o two.pdf" "2:print short.txt -o ." \
            "1:print short.txt -o nodir/x.pdf" "2:print short.txt --preview -o two.pdf" \
            "2:report --csv sales.csv --text t.txt --landscape" "2:testpage --pages 0" \
            "2:print short.txt -o ./short.txt"; do
  want=${case%%:*} args=${case#*:}
  status=0
  "$TAGPRINT" $args > /dev/null 2> err.txt < /dev/null || status=$?
  [ "$status" -eq "$want" ] || { echo "exit $status for: $args"; cat err.txt; exit 1; }
  [ "$(wc -l < err.txt)" -eq 1 ] || { echo "not one line: $args"; cat err.txt; exit 1; }
done
[ ! -e two.pdf ] && [ ! -e nodir ] && [ ! -e t.txt ]
[ "$(cat short.txt)" = "$(printf 'Orientation and paper\r\n')" ]
grep -q 'nodir' <("$TAGPRINT" print short.txt -o nodir/x.pdf 2>&1)
