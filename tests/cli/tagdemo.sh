# The demonstration program: its window comes up, calibrates the printer when first shown, and
# closing it ends the program.
[ -n "${TAGDEMO:-}" ] || { echo "TAGDEMO is not set: skipped"; exit 0; }

# Without a display it says so in one line.
if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$TAGDEMO" 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ]
grep -q 'no display' err.txt

if ! command -v xvfb-run > /dev/null || ! command -v python3 > /dev/null; then
  echo "no xvfb-run or python3: the on-screen part is skipped"
  exit 0
fi
samples="$TESTS/../../resources/samples"
cp "$samples"/*.txt "$samples"/*.TXT "$samples"/*.bmp "$samples"/*.ico .
cat > onscreen.sh <<'SH'
shopt -s inherit_errexit
unset QT_QPA_PLATFORM
x11="$TESTS/preview_x11.py"
timeout 120 "$TAGDEMO" > shown.txt 2> shown-err.txt &
pid=$!
if ! found=$(python3 "$x11" find "Testing TTagPrint() Sample Reports" 60); then
  echo "no demonstration window"; cat shown-err.txt; kill "$pid"; exit 1
fi
read -r id width height <<< "$found"
# Types KEYs into the main window until the window TITLE shows (a busy display may drop the
# first keys), closes that window and waits for it to go: open_and_close TITLE KEY...
open_and_close() {
  local title="$1" found=""
  shift
  for _ in 1 2 3; do
    python3 "$x11" keys "$id" "$@"
    if found=$(python3 "$x11" find "$title" 20); then break; fi
  done
  [ -n "$found" ] || { echo "no window \"$title\""; cat shown-err.txt; kill "$pid"; exit 1; }
  python3 "$x11" close "${found%% *}"
  for _ in $(seq 50); do
    python3 "$x11" find "$title" > /dev/null || return 0
    sleep 0.1
  done
  echo "\"$title\" did not close"
  exit 1
}
[ "$width" -eq 672 ]
[ "$height" -eq 496 ]   # columns 1 to 85, rows 1 to 32 of 8 x 16 cells
for _ in $(seq 100); do [ -s MyApp.ini ] && break; sleep 0.1; done
tr -d '\r' < MyApp.ini | grep -qx 'PrnUpd=T'

# Utilities, Print Position Adjustments: the dialog opens for the calibrated printer; closing it
# leaves the program running.
open_and_close "Printing Position Adjustments For: PDF" alt+u p
kill -0 "$pid"

# Reports, Mixed fonts report - Print: the sample opens in the preview, not on the printer.
open_and_close "Report Preview" alt+r i
[ ! -e SamplPA1.pdf ]
[ -z "$(ls -A "$TEMP")" ]

python3 "$x11" close "$id"
wait "$pid"
[ ! -e Error.log ]
SH
xvfb-run -a -s "-screen 0 1024x768x24" bash -eu onscreen.sh
