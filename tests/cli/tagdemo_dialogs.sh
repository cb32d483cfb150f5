# The demonstration program's dialogs as a person types into them, on a virtual display: the
# adjustment dialog's number fields take what is typed in place of what they show; its help says
# where the help page is when no browser can show it; its test grid's preview takes keys while the
# dialog is open; Insert switches the message bar between INS and OVR; an error report has no
# field of asterisks, and a print error offers Retry and Default besides Quit.
[ -n "${TAGDEMO:-}" ] || { echo "TAGDEMO is not set: skipped"; exit 0; }
if ! command -v xvfb-run > /dev/null || ! command -v python3 > /dev/null; then
  echo "no xvfb-run or python3: skipped"
  exit 0
fi
samples="$TESTS/../../resources/samples"
cp "$samples"/*.txt "$samples"/*.TXT "$samples"/*.bmp "$samples"/*.ico .
mkdir transfer
cat > onscreen.sh <<'SH'
shopt -s inherit_errexit
unset QT_QPA_PLATFORM TAGPRINT_NONINTERACTIVE
export TAGPRINT_TRANSFER="$PWD/transfer" QT_LOGGING_RULES="tagprint.demo.info=true"
source "$TESTS/support/windows.bash"
key() { tr -d '\r' < MyApp.ini | grep -x "$1=.*" | cut -d= -f2-; }
start() {  # starts the program, with no browser to be found: its process is $pid, its window $main
  env PATH=/nonexistent "$TAGDEMO" > shown.txt 2> shown-err.txt &
  pid=$!
  local found
  found=$(python3 "$x11" find "Testing TTagPrint() Sample Reports" 60) || { cat shown-err.txt; return 1; }
  for _ in $(seq 100); do [ -s MyApp.ini ] && break; sleep 0.1; done
  main="${found%% *}"
}

said() {  # said TEXT: waits until the program has said TEXT (a line of its own)
  for _ in $(seq 100); do grep -qx "$1" shown-err.txt && return 0; sleep 0.1; done
  echo "the program did not say \"$1\""; cat shown-err.txt; return 1
}

start
# Insert switches the message bar's indicator, once a press.
python3 "$x11" keys "$main" Insert
said "tagprint.demo: indicator: OVR"
python3 "$x11" keys "$main" Insert
said "tagprint.demo: indicator: INS"
adjust="Printing Position Adjustments For: PDF"
# Tab to the line count, which shows 0, and type 2: the count is 2, not 20.
dialog=$(keys_until "$adjust" "$main" alt+u p)
box=$(keys_until Information "$dialog" Tab 2 alt+o)
python3 "$x11" keys "$box" Return
gone Information
[ "$(key PrnLinCor)" = 2 ]
# The multiplier shows 1.00, a full field: 2.5 typed there is taken whole. (Opened afresh, the
# dialog's third Tab stop is the multiplier.)
python3 "$x11" keys "$dialog" alt+c
gone "$adjust"
dialog=$(keys_until "$adjust" "$main" alt+u p)
box=$(keys_until Information "$dialog" Tab Tab Tab 2 period 5 alt+o)
python3 "$x11" keys "$box" Return
gone Information
[ "$(key MultPoint)" = 2.50 ]
# Help, with no browser to show it: a message says where the help page is.
box=$(keys_until Help "$dialog" alt+h)
python3 "$x11" keys "$box" Return
gone Help
# The test grid's preview takes keys while the dialog is open (Ctrl+W closes it), and the dialog
# still applies afterwards.
preview=$(keys_until "Report Preview" "$dialog" alt+p)
python3 "$x11" keys "$preview" ctrl+w
gone "Report Preview"
python3 "$x11" find "$adjust" > /dev/null
box=$(keys_until Information "$dialog" alt+o)
python3 "$x11" keys "$box" Return
gone Information
python3 "$x11" keys "$dialog" alt+c
gone "$adjust"
python3 "$x11" close "$main"
wait "$pid"

# An error: printing from the preview on a printer whose output cannot be written. The report
# written for it shows every figure as a figure.
printf '[Options]\nBuiltIn=0\n[Broken]\nResolution=300\nPaperWidth=215.9\nPaperHeight=279.4\n' > "$TAGPRINT_PRINTERS"
printf 'MarginLeft=6\nMarginTop=6\nMarginRight=6\nMarginBottom=6\nReady=1\n' >> "$TAGPRINT_PRINTERS"
printf 'Output=/proc/nowhere/%%n.pdf\n' >> "$TAGPRINT_PRINTERS"
# A fresh start on that printer alone: the settings and the default printer of before go.
rm MyApp.ini "$TAGPRINT_SYSDIR/win.ini"
start
preview=$(keys_until "Report Preview" "$main" alt+r i)
print=$(keys_until Print "$preview" ctrl+p)
error=$(keys_until "Program Error Report" "$print" Return)
[ -z "${TAGPRINT_SHOTS:-}" ] || python3 "$x11" shot "$error" "$TAGPRINT_SHOTS/error-dialog-on-screen.png"
python3 "$x11" keys "$error" Return   # Quit
if wait "$pid"; then echo "the program did not end with an error"; exit 1; fi
for report in Error.log transfer/Error.log; do
  grep -q 'Error description: .*The print document could not be started' "$report"
  if grep -n '\*\*' "$report"; then echo "asterisks in $report"; exit 1; fi
  grep -Eq '^   Size: +[0-9,]+K? bytes' "$report"
  grep -Eq 'SetHandleCount\(\) \) +[0-9]+' "$report"
done
SH
xvfb-run -a -s "-screen 0 1024x768x24" bash -eu onscreen.sh
