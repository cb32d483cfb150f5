#!/usr/bin/env bash
# Pictures of the windows people meet, at 100 % and 200 % scale, into docs/screenshots: MsgGet
# and the error dialog as their layout tests draw them; on a virtual display, the preview of
# SamplPA2 with the find bar open, then with its thumbnails, and its Print dialog. Look at them:
# nothing may overlap or be cut off.
#
#   docs/screenshots.sh [BUILD_DIR]   (default build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build}" && pwd)"
shots="$here/screenshots"
mkdir -p "$shots"

for scale in 1 2; do
  export QT_QPA_PLATFORM=offscreen TAGPRINT_NONINTERACTIVE=1 QT_SCALE_FACTOR=$scale TAGPRINT_SHOTS="$shots"
  "$build/tests/tests_app" --gtest_filter=MsgGetTest.DialogLayout > /dev/null
  "$build/tests/tests_errortrap" --gtest_filter=ErrorDialogWindow.NothingOverlapsOrIsCutOff > /dev/null
done
unset QT_QPA_PLATFORM TAGPRINT_NONINTERACTIVE QT_SCALE_FACTOR TAGPRINT_SHOTS

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$here/../resources/samples/SamplPA2.txt" "$here/../resources/samples/edit.bmp" "$work"
mkdir "$work/sys" "$work/tmp"
cat > "$work/shoot.sh" <<'SH'
x11="$1"; shots="$2"; scale="$3"
"$TAGPRINT" print SamplPA2.txt --preview > /dev/null 2>&1 &
pid=$!
found=$(python3 "$x11" find "Report Preview" 60)
id="${found%% *}"
sleep 1
python3 "$x11" keys "$id" ctrl+f S e e d s
sleep 1
python3 "$x11" keys "$id" F3
sleep 1
python3 "$x11" shot "$id" "$shots/preview-find-x$scale.png"
python3 "$x11" keys "$id" Escape F9
sleep 1
python3 "$x11" shot "$id" "$shots/preview-thumbnails-x$scale.png"
python3 "$x11" keys "$id" ctrl+p
found=$(python3 "$x11" find "Print" 20)
sleep 1
python3 "$x11" shot "${found%% *}" "$shots/preview-print-x$scale.png"
python3 "$x11" keys "${found%% *}" Escape
sleep 0.5
python3 "$x11" close "$id"
wait "$pid"
SH
cd "$work"
export TAGPRINT="$build/tools/tagprint/tagprint" TAGPRINT_SYSDIR="$work/sys" TEMP="$work/tmp"
for scale in 1 2; do
  QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 $((1024 * scale))x$((768 * scale))x24" \
    bash -eu shoot.sh "$here/../tests/cli/preview_x11.py" "$shots" "$scale"
done
ls -l "$shots"
