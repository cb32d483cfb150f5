# The demonstration program: its window comes up, calibrates the printer when first shown, and
# closing it ends the program.
[ -n "${TAGDEMO:-}" ] || { echo "TAGDEMO is not set: skipped"; exit 0; }

# Without a display it says so in one line.
if env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$TAGDEMO" 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ] && grep -q 'no display' err.txt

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
# Types keys into the main window until a window titled TITLE shows (a busy display may drop the
# first keys): open_with TITLE KEY...
open_with() {
  local title="$1"
  shift
  for _ in 1 2 3; do
    python3 "$x11" keys "$id" "$@"
    if python3 "$x11" find "$title" 20; then return 0; fi
  done
  return 1
}
[ "$width" -eq 672 ] && [ "$height" -eq 496 ]   # columns 1 to 85, rows 1 to 32 of 8 x 16 cells
for _ in $(seq 100); do [ -s MyApp.ini ] && break; sleep 0.1; done
tr -d '\r' < MyApp.ini | grep -qx 'PrnUpd=T'

# Utilities, Print Position Adjustments: the dialog opens for the calibrated printer; closing it
# leaves the program running.
if ! dialog=$(open_with "Printing Position Adjustments For: PDF" alt+u p); then
  echo "no adjustments dialog"; cat shown-err.txt; kill "$pid"; exit 1
fi
python3 "$x11" close "${dialog%% *}"
for _ in $(seq 50); do
  python3 "$x11" find "Printing Position Adjustments For: PDF" > /dev/null || break
  sleep 0.1
done
! python3 "$x11" find "Printing Position Adjustments For: PDF" > /dev/null
kill -0 "$pid"

# Reports, Mixed fonts report - Print: the sample opens in the preview, not on the printer.
if ! preview=$(open_with "Report Preview" alt+r i); then
  echo "no preview of the sample"; cat shown-err.txt; kill "$pid"; exit 1
fi
python3 "$x11" close "${preview%% *}"
for _ in $(seq 50); do
  python3 "$x11" find "Report Preview" > /dev/null || break
  sleep 0.1
done
! python3 "$x11" find "Report Preview" > /dev/null
[ ! -e SamplPA1.pdf ] && [ -z "$(ls -A "$TEMP")" ]

python3 "$x11" close "$id"
wait "$pid"
[ ! -e Error.log ]
SH
xvfb-run -a -s "-screen 0 1024x768x24" bash -eu onscreen.sh
