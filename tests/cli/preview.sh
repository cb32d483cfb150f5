# The preview window from the command line: tagged texts and reports shown instead of printed.
source "$TESTS/support/printers.bash"
virtual_printer Virt300 300 215.9 279.4 6.35
samples="$TESTS/../../resources/samples"
cp "$samples"/SamplPA2.txt "$samples"/edit.bmp .
printf 'Region,Amount\r\nEast,10.50\r\nWest,20.25\r\n' > sales.csv

"$TAGPRINT" print --help | grep -q -- '--preview'
"$TAGPRINT" report --help | grep -q -- '--preview'

# Without a display nobody could see the window: the command says so in one line and fails, and
# nothing is recorded or printed.
for command in "print SamplPA2.txt" "report --csv sales.csv"; do
  if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$TAGPRINT" $command --preview \
       > said.txt 2> err.txt; then
    echo "$command --preview without a display succeeded"; exit 1
  fi
  [ "$(wc -l < err.txt)" -eq 1 ] || { cat err.txt; exit 1; }
  grep -q ': no display for the preview' err.txt
  [ ! -s said.txt ]
  [ -z "$(ls -A "$TEMP")" ]
done

# On the offscreen platform, chosen on purpose (as here), nobody could close the window: it
# closes at once, and with it go the page files. Nothing is printed.
"$TAGPRINT" print SamplPA2.txt --preview > said.txt
grep -q '^SamplPA2.txt: 3 pages in the preview of Virt300' said.txt
[ -z "$(ls -A "$TEMP")" ]
"$TAGPRINT" report --csv sales.csv --preview > said.txt
grep -q '^report in the preview of Virt300: 1 page, 2 records' said.txt
[ -z "$(ls -A "$TEMP")" ]
[ ! -e out ]
if "$TAGPRINT" report --csv sales.csv --preview --text x.txt 2> err.txt; then exit 1; fi
grep -q -- '--preview' err.txt

# On a display: a maximized window titled "Report Preview"; the job's page files stay while it
# is open, closing it deletes them and ends the command, and the next preview opens again.
if ! command -v xvfb-run > /dev/null || ! command -v python3 > /dev/null; then
  echo "no xvfb-run or python3: the on-screen part is skipped"
  exit 0
fi
cat > onscreen.sh <<'SH'
shopt -s inherit_errexit
unset QT_QPA_PLATFORM
x11="$TESTS/preview_x11.py"
show() {  # show COMMAND... : runs a preview, checks its window, closes it
  timeout 120 "$TAGPRINT" "$@" > shown.txt 2> shown-err.txt &
  pid=$!
  if ! found=$(python3 "$x11" find "Report Preview" 60); then
    echo "no preview window for: $*"; cat shown-err.txt; kill "$pid"; exit 1
  fi
  read -r id width height <<< "$found"
  read -r screenWidth screenHeight <<< "$(python3 "$x11" screen)"
  [ "$width" -eq "$screenWidth" ]
  [ "$height" -eq "$screenHeight" ]
  python3 "$x11" state "$id" | grep -q _NET_WM_STATE_MAXIMIZED_VERT
  pages=$(ls -A "$TEMP"/tagprint-pages-*/ | grep -c '^fwp.*\.emf$')
  python3 "$x11" close "$id"
  wait "$pid"
  [ -z "$(ls -A "$TEMP")" ]
  echo "$pages"
}
[ "$(show print SamplPA2.txt --preview)" -eq 3 ]
grep -q '^SamplPA2.txt: 3 pages in the preview' shown.txt
[ "$(show report --csv sales.csv --preview)" -eq 1 ]
grep -q '^report in the preview of Virt300: 1 page' shown.txt
SH
xvfb-run -a -s "-screen 0 1024x768x24" bash -eu onscreen.sh
[ ! -e out ]
