# tagprint print --format: a tagged text's pages written as a PDF document or as PNG or SVG
# images, each page on its whole sheet.
source "$TESTS/support/printers.bash"
virtual_printer Virt300 300 215.9 279.4 6.35
samples="$TESTS/../../resources/samples"
cp "$samples"/SamplPA2.txt "$samples"/edit.bmp .
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$1"; }

"$TAGPRINT" print --help | grep -q -- '--format'

# Pages 2 to 3 at 150 pixels per inch: two images of a Letter sheet, 8.5 by 11 inches.
"$TAGPRINT" print SamplPA2.txt --printer Virt300 --format png -o page-%d.png --dpi 150 --pages 2-3 > said.txt
grep -q '^SamplPA2.txt: 2 images of 3 pages written: page-2.png page-3.png$' said.txt
[ "$(png_size page-2.png)" = "1275 1650" ]
[ "$(png_size page-3.png)" = "1275 1650" ]
[ ! -e page-1.png ]
[ ! -e out ]                      # nothing was printed
[ -z "$(ls -A "$TEMP")" ]         # and the recorded pages are gone

# SVG: one file a page, which a browser-grade renderer reads without a word.
"$TAGPRINT" print SamplPA2.txt --printer Virt300 --format svg -o sheet.svg > said.txt
for n in 1 2 3; do
  if command -v rsvg-convert > /dev/null; then
    rsvg-convert "sheet-$n.svg" -o "sheet-$n.png" 2> rsvg.txt
    [ ! -s rsvg.txt ]
    [ "$(png_size "sheet-$n.png")" = "816 1056" ]
  fi
  grep -q "Page No. $n" "sheet-$n.svg"
done

# PDF: the pages asked for, in one document, with their text where the printer puts it.
"$TAGPRINT" print SamplPA2.txt --printer Virt300 --format pdf -o two.pdf --pages 2-3 > said.txt
pdfinfo two.pdf | grep -q '^Pages: *2$'
pdfinfo two.pdf | grep -q '612 x 792 pts'
pdftotext two.pdf - | grep -q 'Page No. 3'
if command -v qpdf > /dev/null; then qpdf --check two.pdf > /dev/null; fi
# Every font embedded as a subset, as in the printer's own PDF.
pdffonts two.pdf | tail -n +3 > fonts.txt
[ -s fonts.txt ]
# (Ranges compared byte by byte: a Turkish locale's [A-Z] has no "I".)
if LC_ALL=C grep -v -E '^[A-Z]{6}\+\S+ .* yes +yes +yes +[0-9]+ +[0-9]+ *$' fonts.txt; then exit 1; fi
"$TAGPRINT" print SamplPA2.txt --printer Virt300 > /dev/null
printed=$(ls out/*.pdf)
[ "$(pdftotext -f 2 -l 3 -bbox "$printed" - | grep -c '<word')" -eq "$(pdftotext -bbox two.pdf - | grep -c '<word')" ]

# Refused before anything is written: the reason on one line, nothing left behind.
listing() { ls | grep -v -x -e err.txt -e listed.txt; }
listing > listed.txt
for bad in "--format jpeg -o x.jpg" "--format png" "--format png -o x-%s.png" "--dpi 150" \
           "--format png -o x.png --dpi 5000" "--format png -o x.png --pages 2-x" \
           "--format pdf -o x.pdf --preview"; do
  if "$TAGPRINT" print SamplPA2.txt $bad 2> err.txt; then echo "accepted: $bad"; exit 1; fi
  [ "$(wc -l < err.txt)" -eq 1 ] || { cat err.txt; exit 1; }
done
if "$TAGPRINT" print SamplPA2.txt --format png -o x.png --pages 4-5 2> err.txt; then exit 1; fi
grep -q "none of the job's 3 pages" err.txt
if "$TAGPRINT" print SamplPA2.txt --format png -o nowhere/x.png 2> err.txt; then exit 1; fi
grep -q 'cannot write nowhere/x.png: there is no directory nowhere' err.txt
listing | diff listed.txt -
[ -z "$(ls -A "$TEMP")" ]
