# Spool files print one after another into one document and are deleted; a missing one stops the
# job and is left alone with those after it.
printf 'first 1\r\nfirst 2\r\n' > a.spl
printf 'second<endsp>not printed\r\n' > b.spl
printf 'third\r\n' > c.spl
"$TAGPRINT" print --spool a.spl b.spl c.spl > said.txt
for f in a.spl b.spl c.spl; do [ ! -e "$f" ] || { echo "$f not deleted"; exit 1; }; done
[ -f Spool.pdf ]
pdftotext -layout Spool.pdf text.txt
grep -q 'first 1' text.txt
grep -q 'second' text.txt
grep -q 'third' text.txt
if grep -q 'not printed' text.txt; then exit 1; fi
grep -q '1 page printed on PDF' said.txt

printf 'first\r\n' > a.spl
printf 'third\r\n' > c.spl
printf 'fourth\r\n' > d.spl
if "$TAGPRINT" print --spool a.spl b.spl c.spl d.spl > said.txt 2> err.txt; then exit 1; fi
grep -q 'Error: spool file not on disk.' err.txt
[ "$(tail -n 1 err.txt)" = "tagprint print: spool file not on disk: b.spl" ]
[ ! -e a.spl ]
[ -e c.spl ]
[ -e d.spl ]
pdftotext -layout Spool.pdf text.txt
grep -q 'first' text.txt
if grep -q 'third' text.txt; then exit 1; fi
