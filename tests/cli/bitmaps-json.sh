# Bitmaps where users keep them: beside the text, then in the current directory, and nowhere
# else; a missing one is named in a warning and exit status 3 says the pages lack it. And the
# printer list and capabilities as JSON for scripts.
samples="$TESTS/../../resources/samples"
mkdir texts run
cp "$samples"/SamplPA2.txt "$samples"/edit.bmp texts/
cd run
images() { pdfimages -list "$1" | tail -n +3 | wc -l; }

# Beside the text: found, from any current directory.
"$TAGPRINT" print ../texts/SamplPA2.txt -o beside.pdf > /dev/null 2> err.txt
[ ! -s err.txt ]
[ "$(images beside.pdf)" -ge 1 ]

# Missing: the rest is printed, a warning names the file, and the exit status is 3.
cp ../texts/SamplPA2.txt ../SamplPA2.txt
status=0
"$TAGPRINT" print ../SamplPA2.txt -o missing.pdf > said.txt 2> err.txt || status=$?
[ "$status" -eq 3 ]
grep -q '^../SamplPA2.txt: 3 pages printed on PDF (missing.pdf)$' said.txt
[ "$(wc -l < err.txt)" -eq 1 ]
grep -q 'warning: ../SamplPA2.txt: bitmap EDIT.BMP: not found beside the text (..) or in the current directory' err.txt
[ "$(images missing.pdf)" -eq 0 ]
pdfinfo missing.pdf | grep -q '^Pages: *3$'

# In the current directory: found there.
cp ../texts/edit.bmp .
"$TAGPRINT" print ../SamplPA2.txt -o current.pdf > /dev/null 2> err.txt
[ ! -s err.txt ]
[ "$(images current.pdf)" -ge 1 ]
rm edit.bmp

# A name that climbs out of the text's directory, or an absolute one, is never read.
cp ../texts/edit.bmp ../secret.bmp
printf '<t>Page No. 1\r\n<g 0,1,0.3,1,1,,../secret.bmp>\r\n<g 0,3,0.3,1,1,,%s>\r\nText\r\n' \
  "$(cd .. && pwd)/secret.bmp" > ../texts/climb.txt
status=0
"$TAGPRINT" print ../texts/climb.txt -o climb.pdf > /dev/null 2> err.txt || status=$?
[ "$status" -eq 3 ]
[ "$(grep -c 'not looked for' err.txt)" -eq 2 ]
[ "$(images climb.pdf)" -eq 0 ]
pdftotext climb.pdf - | grep -q 'Text'

# A file that is no image is named as such.
printf 'not an image' > ../texts/edit.bmp
status=0
"$TAGPRINT" print ../texts/SamplPA2.txt -o bad.pdf > /dev/null 2> err.txt || status=$?
[ "$status" -eq 3 ]
grep -q 'bitmap EDIT.BMP: cannot be read as an image' err.txt

# --- JSON for scripts ---------------------------------------------------------------------------
source "$TESTS/support/printers.bash"
virtual_printer Laser600 600 215.9 279.4 4.2333
virtual_printer "Front, Desk" 300 215.9 279.4 6.35 Ready=0
"$TAGPRINT" default "Front, Desk" > /dev/null
"$TAGPRINT" printers --json > printers.json
"$TAGPRINT" caps --json --printer Laser600 > caps.json
python3 - <<'PY'
import json
printers = json.load(open("printers.json"))
assert [p["name"] for p in printers] == ["Laser600", "Front, Desk", "PDF"], printers
assert [p["default"] for p in printers] == [False, True, False], printers
assert [p["kind"] for p in printers] == ["virtual", "virtual", "builtin"], printers
assert [p["ready"] for p in printers] == [True, False, True], printers
caps = json.load(open("caps.json"))
assert caps["printer"] == "Laser600"
assert (caps["HORZRES"], caps["VERTRES"], caps["LOGPIXELSX"]) == (4900, 6400, 600), caps
assert abs(caps["HORZSIZE"] - 207.43) < 0.005, caps
PY
# The plain list marks the same default, whatever its name holds.
"$TAGPRINT" printers | grep -qx $'Front, Desk\tPDF\tvirtual:Front Desk\t\\*'
