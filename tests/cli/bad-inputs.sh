# Bad or odd inputs get a clear message naming the input and what is wrong, and the exit status
# tells it: none of them passes as a success, and nothing a user wrote drives the terminal.
source "$TESTS/support/as_user.bash"
printf 'A text\r\n' > text.txt

# A name holding ESC and BEL is shown escaped, on stdout and on stderr.
"$TAGPRINT" adjust --name $'Pay\e[31mroll\a' > out.txt
grep -qF 'Pay\x1b[31mroll\x07.ini [Pay\x1b[31mroll\x07]' out.txt
if "$TAGPRINT" report --csv $'sales\e]0;owned\a.csv' 2> err.txt; then exit 1; fi
grep -qF 'sales\x1b]0;owned\x07.csv' err.txt
! grep -q $'\e' out.txt err.txt

# Lines ended by a CR alone are lines: a CSV file (it once read "0 records") and a tagged text
# (it once printed as one line).
printf 'Region,Amount\rNorth,12\rSouth,3\r' > mac.csv
"$TAGPRINT" report --csv mac.csv --text mac.txt --text-encoding utf-8 > said.txt
grep -q '1 page, 2 records' said.txt
grep -q 'South' mac.txt
printf 'first line\rsecond line\rthird line\r' > mac-text.txt
"$TAGPRINT" print mac-text.txt -o mac.pdf > /dev/null
[ "$(pdftotext -layout mac.pdf - | grep -c 'line$')" -eq 3 ]

# An empty CSV file says so (it once said only "nothing was printed").
: > empty.csv
if "$TAGPRINT" report --csv empty.csv 2> err.txt; then exit 1; fi
grep -q 'the CSV file empty.csv is empty: its first row must name the fields' err.txt

# A font table that is a directory is no empty table.
mkdir fonts
if "$TAGPRINT" print text.txt --fonts fonts -o fonts.pdf 2> err.txt; then exit 1; fi
grep -q 'the font table: cannot read fonts: Is a directory' err.txt

# A graphic tag longer than 55 characters keeps its fields: the bitmap a long path names is
# found and drawn (it was "(none): no file named" and the box vanished).
long=pictures/$(printf 'd%.0s' $(seq 1 60))
mkdir -p "$long"
cp "$TESTS/../../resources/samples/edit.bmp" "$long/logo.bmp"
printf '<t>Page No. 1\r\n<b 0,1,0.3,6,1,,><g 0,1,0.3,1,1,,%s/logo.bmp>\r\nText\r\n' "$long" \
  > long-tag.txt
"$TAGPRINT" print long-tag.txt -o long-tag.pdf > /dev/null 2> err.txt
[ ! -s err.txt ] || { cat err.txt; exit 1; }
[ "$(pdfimages -list long-tag.pdf | tail -n +3 | wc -l)" -eq 1 ]

# Files that begin as images and do not decode are warned of, and the exit status is 3 (they
# were dropped without a word).
printf 'BM' > bad1.bmp && head -c 300 /dev/urandom >> bad1.bmp
python3 -c "
import struct, sys
sys.stdout.buffer.write(b'BM' + struct.pack('<IHHI', 54, 0, 0, 54)
                        + struct.pack('<IiiHHIIiiII', 40, 30000, 30000, 1, 24, 0, 0, 0, 0, 0, 0))
" > bad2.bmp
printf 'GIF89a' > bad3.gif && head -c 100 /dev/zero >> bad3.gif
printf '<t>Page No. 1\r\n<g 0,1,0.3,1,1,,bad1.bmp><g 0,3,0.3,1,1,,bad2.bmp><g 0,5,0.3,1,1,,bad3.gif>\r\nText\r\n' \
  > bad-images.txt
status=0
"$TAGPRINT" print bad-images.txt -o bad-images.pdf > /dev/null 2> err.txt || status=$?
[ "$status" -eq 3 ] || { echo "status $status"; cat err.txt; exit 1; }
[ "$(grep -c 'cannot be read as an image' err.txt)" -eq 3 ] || { cat err.txt; exit 1; }

# printers.ini or the system profile that cannot be read stops the command, naming it (the
# printers once vanished without a word).
mkdir "$TAGPRINT_PRINTERS"
if "$TAGPRINT" printers > out.txt 2> err.txt; then exit 1; fi
grep -q "cannot read $TAGPRINT_PRINTERS: Is a directory; it defines the virtual printers" err.txt
rmdir "$TAGPRINT_PRINTERS"
mkdir "$TAGPRINT_SYSDIR/win.ini"
if "$TAGPRINT" print text.txt > out.txt 2> err.txt; then exit 1; fi
grep -q "cannot read $TAGPRINT_SYSDIR/win.ini: Is a directory; it names tagprint's default printer" err.txt
rmdir "$TAGPRINT_SYSDIR/win.ini"

# No printer at all, and a default printer that no longer exists, say so (both once said
# "Printer not connected on Lpt1").
printf '[Options]\nBuiltIn=0\n' > "$TAGPRINT_PRINTERS"
for command in "print text.txt" "report --csv mac.csv" "testpage"; do
  if "$TAGPRINT" $command > out.txt 2> err.txt; then exit 1; fi
  grep -q 'there is no printer: the spooler has no queue' err.txt || { cat err.txt; exit 1; }
  ! grep -q 'Lpt1' err.txt
done
rm "$TAGPRINT_PRINTERS"
printf '[windows]\r\ndevice=Gone,PDF,virtual:Gone\r\n' > "$TAGPRINT_SYSDIR/win.ini"
for command in "report --csv mac.csv" "testpage"; do
  if "$TAGPRINT" $command > out.txt 2> err.txt; then exit 1; fi
  grep -q 'the default printer "Gone" no longer exists' err.txt || { cat err.txt; exit 1; }
done
