# The preview window as a person uses it, on a virtual display with keys typed through the X test
# extension: printing from it asks which pages; Ctrl+F finds every occurrence the printed
# document holds, F3 goes through them; File, Export... writes pages as images; Esc in the page
# box leaves the box; a print the printer refuses reaches the error trap, whose dialog offers
# Retry, Default and Quit.
source "$TESTS/support/printers.bash"
virtual_printer Virt300 300 215.9 279.4 6.35 "Output=out/%n-%j.pdf"
virtual_printer Blocked 300 215.9 279.4 6.35 "Output=blocked/%n.pdf"
samples="$TESTS/../../resources/samples"
cp "$samples"/SamplPA2.txt "$samples"/edit.bmp .

if ! command -v xvfb-run > /dev/null || ! command -v python3 > /dev/null; then
  echo "no xvfb-run or python3: skipped"
  exit 0
fi
cat > onscreen.sh <<'SH'
shopt -s inherit_errexit
unset QT_QPA_PLATFORM TAGPRINT_NONINTERACTIVE
source "$TESTS/support/windows.bash"

# The command line runs without a person, but its preview window is someone's: Ctrl+P asks
# which pages to print, and a range of 2 to 3 prints those two.
timeout 120 "$TAGPRINT" print SamplPA2.txt --preview > shown.txt 2> shown-err.txt &
pid=$!
preview=$(window "Report Preview")
dialog=$(keys_until "Print" "$preview" ctrl+p)
python3 "$x11" keys "$dialog" alt+r Tab 2 Tab 3 Return
for _ in $(seq 100); do [ -n "$(ls out 2> /dev/null)" ] && break; sleep 0.1; done
sleep 0.5
[ "$(ls out | wc -l)" -eq 1 ]
pdfinfo out/*.pdf | grep -q '^Pages: *2$'
pdftotext out/*.pdf - | grep -q 'Page No. 2'
pdftotext out/*.pdf - | grep -q 'Page No. 3'
if pdftotext out/*.pdf - | grep -q 'Page No. 1'; then echo "page 1 printed"; exit 1; fi
python3 "$x11" close "$preview"
wait "$pid"
grep -q '^SamplPA2.txt: 3 pages in the preview' shown.txt
[ -z "$(ls -A "$TEMP")" ]

# Find: as many occurrences as the text of the printed document holds, letter case aside. The
# window says what it shows on stderr when asked to (the page, the find status).
rm -r out
"$TAGPRINT" print SamplPA2.txt --printer Virt300 > /dev/null
expected=$(pdftotext out/*.pdf - | grep -o -i seeds | wc -l)
[ "$expected" -eq 4 ]
export QT_LOGGING_RULES="tagprint.preview.info=true" TAGPRINT_DEBUG=1
timeout 120 "$TAGPRINT" print SamplPA2.txt --preview > shown.txt 2> shown-err.txt &
pid=$!
preview=$(window "Report Preview")
said() {  # said TEXT: waits until the window has said TEXT (a line of its own)
  for _ in $(seq 100); do grep -qx "$1" shown-err.txt && return 0; sleep 0.1; done
  echo "the window did not say \"$1\""; cat shown-err.txt; return 1
}
python3 "$x11" keys "$preview" ctrl+f S e e d s
said "find: match 1 of $expected"
# (The lit box's lower edge: the sample's bitmap above the table has orange pixels of its own.)
read -r lit _ _ _ bottom1 <<< "$(python3 "$x11" orange "$preview")"
[ "$lit" -gt 50 ]   # the occurrence shown is lit
python3 "$x11" keys "$preview" F3
said "find: match 2 of $expected"
read -r lit _ _ _ bottom2 <<< "$(python3 "$x11" orange "$preview")"
[ "$lit" -gt 50 ]
[ "$bottom2" -gt "$bottom1" ]   # the next one, further down the page
python3 "$x11" keys "$preview" F3 F3
said "page 2 of 3"
said "find: match 4 of $expected"
python3 "$x11" keys "$preview" shift+F3 shift+F3 shift+F3
said "page 1 of 3"
said "find: match 1 of $expected"
python3 "$x11" keys "$preview" shift+F3   # round the first to the last one, on page 2
sleep 0.5
[ "$(grep '^find:' shown-err.txt | tail -1)" = "find: match $expected of $expected" ]
[ "$(grep '^page' shown-err.txt | tail -1)" = "page 2 of 3" ]

# File, Export...: pages 2 to 3 as PNG images at 150 pixels per inch.
dialog=$(keys_until "Export" "$preview" ctrl+s)
python3 "$x11" keys "$dialog" alt+f Down alt+g Tab 2 Tab 3 alt+i \
  p a g e minus shift+percent d period p n g Return
for _ in $(seq 100); do [ -e page-3.png ] && break; sleep 0.1; done
sleep 0.5
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$1"; }
[ "$(png_size page-2.png)" = "1275 1650" ]
[ "$(png_size page-3.png)" = "1275 1650" ]
[ ! -e page-1.png ]
python3 "$x11" close "$preview"
wait "$pid"
[ -z "$(ls -A "$TEMP")" ]

# A print the printer refuses (its folder is taken by a file) reaches the error trap while the
# print dialog is open, and the trap's dialog is on the screen. Default gives the print up and
# leaves the print dialog; Retry, once the folder is there, prints, and the status bar says
# where the pages went; Quit ends the command with exit status 1 and the error report.
touch blocked
timeout 120 "$TAGPRINT" print SamplPA2.txt --preview -P Blocked > shown.txt 2> shown-err.txt &
pid=$!
preview=$(window "Report Preview")
# Esc in the page box leaves the box; the preview stays.
python3 "$x11" keys "$preview" ctrl+l 2 Escape
sleep 0.5
python3 "$x11" find "Report Preview" > /dev/null
[ "$(grep '^page' shown-err.txt | tail -1)" = "page 1 of 3" ]
print=$(keys_until Print "$preview" ctrl+p)
error=$(keys_until "Program Error Report" "$print" Return)
python3 "$x11" keys "$error" alt+d
gone "Program Error Report"
python3 "$x11" find Print > /dev/null   # the print dialog is still open
error=$(keys_until "Program Error Report" "$print" Return)
rm blocked
mkdir blocked
python3 "$x11" keys "$error" alt+r
gone "Program Error Report"
said "status: Printed 3 pages on Blocked: $PWD/blocked/Text Printout.pdf"
pdfinfo "blocked/Text Printout.pdf" | grep -q '^Pages: *3$'
gone Print
rm -r blocked
touch blocked
print=$(keys_until Print "$preview" ctrl+p)
error=$(keys_until "Program Error Report" "$print" Return)
python3 "$x11" keys "$error" Return   # Quit, the default button
status=0
wait "$pid" || status=$?
[ "$status" -eq 1 ] || { echo "exit status $status after Quit"; cat shown-err.txt; exit 1; }
grep -q 'Error description: Error PREVIEW/1  The print document could not be started' Error.log
[ -z "$(ls -A "$TEMP")" ]
SH
xvfb-run -a -s "-screen 0 1024x768x24" bash -eu onscreen.sh
