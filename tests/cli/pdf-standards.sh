# PDFs written to PDF/A-2b and PDF/UA-1 together (--pdfa --accessible, printers.ini's
# PdfStandard): the checker of the clauses the writer could break passes them, poppler reads them
# as archival and tagged, what is read is the document in its order without the pages' furniture,
# and the outline leads to each group.
source "$TESTS/support/printers.bash"
check() { /usr/bin/python3 "$TESTS/../pdf/check_pdf.py" "$@"; }

# --- a grouped report: three regions of two reps each, over five pages ------------------------
python3 - <<'PY'
import csv
with open("sales.csv", "w", newline="") as f:
    w = csv.writer(f, lineterminator="\r\n")
    w.writerow(("Region", "Rep", "Item", "Amount"))
    for region in ("East", "North", "West"):
        for rep in ("Ann", "Bob"):
            for i in range(45):
                w.writerow((region, rep, f"Item {i}", f"{(i * 37 % 900) / 4:.2f}"))
PY
"$TAGPRINT" report --csv sales.csv --group Region --group Rep --title "Sales by region" \
  --header "ACME Ltd" --pdfa --accessible --author "Ann Lee" --lang en-GB -o sales.pdf > said.txt
grep -q '270 records -> sales.pdf' said.txt
check sales.pdf
qpdf --check sales.pdf > /dev/null
pdfinfo sales.pdf > info.txt
grep -Eq '^PDF subtype: +PDF/A-2b' info.txt
grep -Eq '^Tagged: +yes' info.txt
grep -Eq '^Pages: +5$' info.txt
grep -Eq '^Author: +Ann Lee' info.txt
for page in 1 2 3 4 5; do pdftotext -f $page -l $page -layout sales.pdf page$page.txt; done
pdfinfo -struct-text sales.pdf > tree.txt
check --summary sales.pdf > summary.json
python3 - <<'PY'
import csv, json, re
summary = json.load(open("summary.json"))
assert summary["lang"] == "en-GB", summary["lang"]
tables = summary["structure"]["tables"]
assert len(tables) == 1, tables
t = tables[0]
assert (t["THead"], t["TBody"], t["TFoot"]) == (1, 1, 1), t
records = list(csv.DictReader(open("sales.csv")))
assert t["TD"] == len(records) * 4, t["TD"]
assert t["repeatedHeaderRows"] == 4, t
assert t["widths"] == [4], t
assert summary["structure"]["types"]["H1"] == 1

# The outline: a region, its reps nested under it, each leading to the page its header is on
# (the header after the one of the entry before).
pages = [open(f"page{n}.txt").read() for n in range(1, 6)]
want = []
for region in ("East", "North", "West"):
    want += [(f"Region: {region}", 1), ("Rep: Ann", 2), ("Rep: Bob", 2)]
got = summary["outline"]
assert [(e["title"], e["level"]) for e in got] == want, got
text, starts = "", []
for p in pages:
    starts.append(len(text))
    text += p
at = 0
for e in got:
    at = text.index(e["title"], at)
    page = sum(1 for s in starts if s <= at)
    assert e["page"] == page, (e, page)
    at += 1

# Read in the structure's order: the title, the header row, then each record's cells row by row
# (group rows and the header row repeated on each later page among them); never the page header
# or footer.
tree = open("tree.txt").read()
assert "ACME" not in tree and "Page 1 of" not in tree, "page furniture is read"
rows, row = [], None
for line in tree.splitlines():
    stripped = line.strip()
    if stripped.startswith("TR"):
        row = {"title": stripped[2:].strip(), "cells": []}
        rows.append(row)
    elif stripped.startswith('"') and row is not None:
        row["cells"].append(stripped.strip('"'))
assert rows[0]["cells"] == ["Region", "Rep", "Item", "Amount"], rows[0]
repeats = [r for r in rows if "repeated" in r["title"]]
assert len(repeats) == 4 and all(r["cells"] == rows[0]["cells"] for r in repeats), repeats
data = [r["cells"] for r in rows if len(r["cells"]) == 4 and not r["title"]
        and r["cells"][2].startswith("Item ")]
assert data == [[r["Region"], r["Rep"], r["Item"], r["Amount"]] for r in records], data[:3]
PY

# --- a tagged text with a bitmap and a running head -------------------------------------------
cp "$TESTS/../../resources/samples/edit.bmp" LOGO.BMP
printf '%s\r\n' '<t><g 0.2,6.5,0.5,0.6,1,,LOGO.BMP><f5>Notice to all regions<f1,p1700>Page No. 1' \
  '' 'Seeds sold out in the North; see www.example.com/seeds.' \
  '<b 1,0.8,7.5,1.6,,,>The South has soil to spare.' > notice.txt
"$TAGPRINT" print notice.txt --pdfa --accessible --links -o notice.pdf > said.txt
check notice.pdf
check --summary notice.pdf > summary.json
pdfinfo -struct-text notice.pdf > tree.txt
python3 - <<'PY'
import json
s = json.load(open("summary.json"))
assert s["structure"]["figures"] == ["LOGO.BMP"], s["structure"]["figures"]
types = s["structure"]["types"]
assert types["P"] == 3 and types["Link"] == 1, types
tree = open("tree.txt").read()
assert '"Notice to all regions"' in tree, tree
assert "Page No." not in tree, "the page number is read"
assert '"www.example.com/seeds"' in tree, tree
PY

# --- pages recorded and exported keep their structure, labelled with their numbers ------------
cp "$TESTS/../../resources/samples/SamplPA2.txt" "$TESTS/../../resources/samples/edit.bmp" .
"$TAGPRINT" print SamplPA2.txt --pdfa --accessible --format pdf --pages 2-3 -o export.pdf > /dev/null
check export.pdf
check --summary export.pdf | python3 -c '
import json, sys
s = json.load(sys.stdin)
assert s["pages"] == 2 and s["pageLabels"] == [[0, "D", 2, ""]], s
assert s["structure"]["types"]["P"] > 10 and s["structure"]["figures"] == ["edit.bmp"], s
'

# --- spool files: a section and an outline entry each -----------------------------------------
printf 'First file\r\n' > one.spl
printf 'Second file\r\n' > two.spl
"$TAGPRINT" print --spool one.spl two.spl --accessible -o spool.pdf > /dev/null
check spool.pdf
check --summary spool.pdf | python3 -c '
import json, sys
s = json.load(sys.stdin)
assert [e["title"] for e in s["outline"]] == ["one.spl", "two.spl"], s["outline"]
assert s["structure"]["types"]["Sect"] == 2, s["structure"]
'

# --- plain texts: a part and an outline entry each, a line one element, program text as code,
# the running head and foot page furniture ---------------------------------------------------
cp "$TESTS/../plaintext/texts/socket.c" "$TESTS/../plaintext/texts/aland-latin1.txt" .
"$TAGPRINT" text socket.c aland-latin1.txt --pdfa --accessible --footer '|{page}|' \
  -o plain.pdf > /dev/null
check plain.pdf
check --summary plain.pdf > summary.json
pdfinfo -struct-text plain.pdf > tree.txt
python3 - <<'PY'
import json, re
s = json.load(open("summary.json"))
assert [(e["title"], e["page"]) for e in s["outline"]] == [("socket.c", 1),
                                                          ("aland-latin1.txt", 2)], s["outline"]
def lines(name, encoding):
    text = open(name, encoding=encoding).read().expandtabs(8).splitlines()
    return [" ".join(l.split()) for l in text if l.strip()]
code, prose = lines("socket.c", "utf-8"), lines("aland-latin1.txt", "cp1252")
types = s["structure"]["types"]
assert types["Sect"] == 2 and types["Code"] == len(code) and types["P"] == len(prose), types
tree = open("tree.txt").read()
read = [" ".join(t.split()) for t in re.findall(r'^ +"(.*)"$', tree, re.M)]
assert read == code + prose, [(a, b) for a, b in zip(read, code + prose) if a != b][:3]
PY

# --- a virtual printer whose documents are archival and accessible ----------------------------
virtual_printer Archive 300 210 297 5 "Output=out/%n.pdf" "PdfStandard=A-2b,UA-1"
mkdir -p out
"$TAGPRINT" report --csv sales.csv -P Archive --pages 2-3 > /dev/null
check out/sales.pdf
check --summary out/sales.pdf | python3 -c '
import json, sys
s = json.load(sys.stdin)
assert s["claims"] == {"archival": "A-2b", "accessible": "UA-1"}, s["claims"]
assert s["pageLabels"] == [[0, "D", 2, ""]], s["pageLabels"]
'

# --- what cannot be used is refused, naming it ------------------------------------------------
virtual_printer Wrong 300 210 297 5 "PdfStandard=A-1b"
"$TAGPRINT" printers 2> wrong.txt > /dev/null || true
grep -q 'PdfStandard=A-1b: A-1b is no standard tagprint writes' wrong.txt
set +e
"$TAGPRINT" report --csv sales.csv --lang english -o x.pdf 2> lang.txt
[ $? -eq 2 ] || exit 1
"$TAGPRINT" report --csv sales.csv --attach missing.csv -o x.pdf 2> attach.txt
[ $? -eq 1 ] || exit 1
set -e
grep -q -- '--lang english: give a language tag' lang.txt
grep -q 'missing.csv: No such file' attach.txt
[ ! -e x.pdf ]

# --- an attached source makes the document PDF/A-3b -------------------------------------------
"$TAGPRINT" report --csv sales.csv --pdfa --attach sales.csv -o attached.pdf > /dev/null
check attached.pdf
pdfinfo attached.pdf | grep -Eq '^PDF subtype: +PDF/A-3b'
pdfdetach -list attached.pdf | grep -q '1: sales.csv'
