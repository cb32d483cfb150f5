# Calibration that fits the printer: the first run of a settings name calibrates it, in the system
# directory; a run on a printer the settings were not made for uses that printer's automatic
# values, says so in one line, and writes nothing.
source "$TESTS/support/printers.bash"
virtual_printer Virt300 300 215.9 279.4 6.35 "Output=virt/%n.pdf"
virtual_printer Laser1200 1200 215.9 279.4 4.2333 "Output=laser/%n.pdf"
samples="$TESTS/../../resources/samples"
cp "$samples"/SamplPA2.txt "$samples"/edit.bmp .
settings="$TAGPRINT_SYSDIR/MyApp.ini"

# The first print calibrates the default printer (Virt300), as an application's start does, and
# prints the same page as a print after "calibrate".
"$TAGPRINT" print SamplPA2.txt > /dev/null 2> err.txt
[ ! -s err.txt ]
[ -f "$settings" ] && [ ! -e MyApp.ini ]
tr -d '\r' < "$settings" | grep -qx 'PrinterSpecs=Virt300'
mv virt/SamplPA2.pdf first.pdf
"$TAGPRINT" calibrate > /dev/null
"$TAGPRINT" print SamplPA2.txt > /dev/null
cmp <(pdftotext -bbox first.pdf - | grep "<word") <(pdftotext -bbox virt/SamplPA2.pdf - | grep "<word")

# Laser1200 calibrated for itself, under another settings name: the reference page.
"$TAGPRINT" adjust --name Laser --printer Laser1200 > /dev/null
"$TAGPRINT" print SamplPA2.txt --name Laser > /dev/null
mv laser/SamplPA2.pdf calibrated.pdf

# MyApp.ini was made for Virt300: on Laser1200 the text lands where the calibrated job puts it,
# one line names the values used, and the file stays byte for byte as it was.
cp "$settings" before.ini
"$TAGPRINT" print SamplPA2.txt --printer Laser1200 > said.txt 2> err.txt
grep -q '^SamplPA2.txt: 3 pages printed on Laser1200' said.txt
[ "$(wc -l < err.txt)" -eq 1 ]
grep -q 'calibrated for Virt300; on Laser1200 this run uses its automatic values (MultPoint 4.00, BoxCor' err.txt
cmp before.ini "$settings"
[ ! -e "$TAGPRINT_SYSDIR/Laser1200.ini" ]
python3 "$TESTS/support/same_words.py" calibrated.pdf laser/SamplPA2.pdf
# "<Printer>" names the printer the page was printed on.
pdftotext laser/SamplPA2.pdf - | grep -q 'Printed on Laser1200.'

# A run on the printer the settings were made for uses them as they are, and says nothing.
"$TAGPRINT" print SamplPA2.txt --printer Virt300 > /dev/null 2> err.txt
[ ! -s err.txt ]
