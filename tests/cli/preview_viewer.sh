# The preview window as a person uses it, on a virtual display with keys typed through the X test
# extension: printing from it asks which pages.
source "$TESTS/support/printers.bash"
virtual_printer Virt300 300 215.9 279.4 6.35 "Output=out/%n-%j.pdf"
samples="$TESTS/../../resources/samples"
cp "$samples"/SamplPA2.txt "$samples"/edit.bmp .

if ! command -v xvfb-run > /dev/null || ! command -v python3 > /dev/null; then
  echo "no xvfb-run or python3: skipped"
  exit 0
fi
cat > onscreen.sh <<'SH'
shopt -s inherit_errexit
unset QT_QPA_PLATFORM TAGPRINT_NONINTERACTIVE
x11="$TESTS/preview_x11.py"
# Waits for the window TITLE and prints its id: window TITLE
window() {
  local found
  found=$(python3 "$x11" find "$1" 60) || { echo "no window \"$1\"" >&2; cat shown-err.txt >&2; return 1; }
  echo "${found%% *}"
}
# Types KEYs into window ID until the window TITLE shows (a busy display may drop the first
# keys) and prints its id: keys_until TITLE ID KEY...
keys_until() {
  local title="$1" id="$2" found=""
  shift 2
  for _ in 1 2 3; do
    python3 "$x11" keys "$id" "$@"
    if found=$(python3 "$x11" find "$title" 10); then echo "${found%% *}"; return 0; fi
  done
  echo "no window \"$title\"" >&2
  return 1
}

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
SH
xvfb-run -a -s "-screen 0 1024x768x24" bash -eu onscreen.sh
