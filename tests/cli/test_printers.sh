# The printer list, capabilities and the test page on a virtual printer.
source "$TESTS/support/printers.bash"
virtual_printer Laser600 600 215.9 279.4 4.2333 "Output=out/%n-%j.pdf" Ready=1

# Printer list: the virtual printer, then the built-in one; one default mark.
"$TAGPRINT" printers > list.txt
cut -f1 list.txt | tr '\n' ' ' | grep -qx 'Laser600 PDF '
[ "$(grep -c $'\t\\*$' list.txt)" -eq 1 ]

# Capabilities of a 600 ppi letter page with 100-pixel margins.
"$TAGPRINT" caps --printer Laser600 > caps.txt
for kv in HORZRES=4900 VERTRES=6400 LOGPIXELSX=600 LOGPIXELSY=600 PHYSICALOFFSETX=100 \
          PHYSICALOFFSETY=100 PHYSICALWIDTH=5100 PHYSICALHEIGHT=6600 HORZSIZE=207.43 VERTSIZE=270.93; do
  grep -qx "$kv" caps.txt || { echo "caps: expected $kv"; cat caps.txt; exit 1; }
done

# Unknown printers fail with one line naming them.
if "$TAGPRINT" caps --printer Nowhere 2> err.txt; then exit 1; fi
grep -q 'Nowhere' err.txt
[ "$(wc -l < err.txt)" -eq 1 ]

# The test page: one 612 x 792 pt page whose labels read back where the device put them.
"$TAGPRINT" testpage --printer Laser600 > said.txt
pdf=$(ls out/*.pdf)
[ "$(echo "$pdf" | wc -l)" -eq 1 ]
grep -q "$pdf" said.txt
pdfinfo "$pdf" | grep -q '^Pages: *1$'
pdfinfo "$pdf" | grep -Eq '^Page size: *612(\.0+)? x 792(\.0+)? pts'
pdftotext -bbox "$pdf" words.html
# Labels read back within a few points of where the device placed them (points from the
# paper's top-left corner; the device measures inches from there too).
python3 - words.html <<'PY'
import re, sys
words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>',
                   open(sys.argv[1]).read())
expected = [("tagprint", 72.0, 0.6 * 72), ("Clipped", 72.0, 2.4 * 72), ("box", 1.05 * 72, 3.25 * 72),
            ("box", 12.1 / 2.54 * 72, 8.1 / 2.54 * 72), ("line", 72.0, 4.65 * 72),
            ("rounded", 72.0, None), ("ellipse", 72.0 + 1.8 * 72, None),
            ("bitmap", 72.0 + 5.4 * 72, None)]
for text, x, y in expected:
    if not any(t == text and abs(float(wx) - x) <= 4 and (y is None or abs(float(wy) - y) <= 6)
               for wx, wy, t in words):
        sys.exit(f"{text!r} not found near ({x:.1f}, {y})")
PY

# Output that cannot be written fails with a reason, and no half page is left claiming success.
cat >> "$TAGPRINT_PRINTERS" <<'INI'
[Nowhere2]
Resolution=300
Output=/proc/no-such-dir/x.pdf
INI
if "$TAGPRINT" testpage --printer Nowhere2 2> err.txt; then exit 1; fi
[ "$(wc -l < err.txt)" -ge 1 ]

# The built-in printer writes <document>.pdf in the current directory.
"$TAGPRINT" testpage --printer PDF
[ -f "tagprint test page.pdf" ]
