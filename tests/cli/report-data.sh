# tagprint report with data as people have it: names in every script, tables wider than the
# page, codes and versions that must keep their values, page numbers, standard input and
# semicolons.
source "$TESTS/support/printers.bash"
virtual_printer A4 300 210 297 4.2333

# --- every script, to a PDF ----------------------------------------------------------------
cat > countries.csv <<'EOF'
Code,English,Native,Capital
643,Russia,Россия,Москва
300,Greece,Ελλάδα,Αθήνα
616,Poland,Polska,Łódź and Warszawa
792,Turkey,Türkiye,İstanbul ve Ankara
392,Japan,日本,東京
156,China,中国,北京
008,Albania,Shqipëria,Tiranë
EOF
"$TAGPRINT" report --csv countries.csv --printer A4 --title 'Países — Ülkeler — Страны' > said.txt
pdf="out/Países — Ülkeler — Страны.pdf"
[ -f "$pdf" ] || { echo "the document's name lost its letters:"; ls out; exit 1; }
pdftotext -layout "$pdf" countries.txt
python3 - <<'PY'
import csv
text = open("countries.txt", encoding="utf-8").read()
lines = text.splitlines()
for row in csv.DictReader(open("countries.csv", encoding="utf-8")):
    line = next((l for l in lines if l.split()[:2] == [row["Code"], row["English"]]), None)
    assert line is not None, f"no line for {row['English']}"
    for field in ("Native", "Capital"):
        assert row[field] in line, f"{row[field]!r} not in {line!r}"
assert "Страны" in text and "Ülkeler" in text, "the title"
# Codes are texts: "008" keeps its zeros, and codes are never added up.
assert any(l.split()[:1] == ["008"] for l in lines)
assert not any(l.strip().isdigit() and int(l.strip()) == 643 + 300 + 616 + 792 + 392 + 156 + 8 for l in lines)
PY
pdffonts "$pdf" | awk 'NR > 2 && $(NF-4) != "yes" { print "not embedded: " $0; bad = 1 } END { exit bad }'

# --- twelve columns on A4: fitted without a question, nothing outside the printable area ---
python3 - <<'PY'
import csv, random
random.seed(11)
words = "north south river mountain valley orchard market bridge castle garden forest island".split()
cols = ["Country", "Capital", "Languages", "Region", "Population", "Area", "Currency",
        "Calling", "ISO", "Domain", "Driving", "Description"]
with open("twelve.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(cols)
    for i in range(40):
        w.writerow([f"Country {i}", f"Capital city {i}", "Albanian and Greek and Italian",
                    random.choice(["Europe", "Africa", "Asia"]), random.randint(10**5, 10**9),
                    random.randint(400, 2780400), "Lek", f"+{random.randint(1, 999)}",
                    f"{i:03d}", ".al", "right",
                    " ".join(random.choice(words) for _ in range(30))])
PY
"$TAGPRINT" report --csv twelve.csv --printer A4 > said.txt 2> err.txt
[ ! -s err.txt ] || { echo "the twelve columns asked or warned:"; cat err.txt; exit 1; }
pdftotext -layout out/twelve.pdf twelve.txt
python3 - <<'PY'
import csv
from collections import Counter
printed = Counter(open("twelve.txt", encoding="utf-8").read().split())
wanted = Counter()
for row in csv.reader(open("twelve.csv", encoding="utf-8")):
    for cell in row:
        wanted.update(cell.split())
missing = wanted - printed
assert not missing, f"cells' words missing from the PDF: {list(missing.items())[:10]}"
PY
# No ink outside the printable area: the margins of every page are white.
pdftoppm -r 50 -gray out/twelve.pdf page
python3 - <<'PY'
import glob
margin = 4.2333 / 25.4 * 50  # pixels at 50 per inch
for name in sorted(glob.glob("page-*.pgm")):
    data = open(name, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace(): pos += 1
        end = pos
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[pos:end]); pos = end
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    edge = int(margin) - 1
    for y in range(h):
        for x in list(range(edge)) + list(range(w - edge, w)):
            assert pixels[y * w + x] > 250, f"{name}: ink at ({x}, {y}) outside the printable area"
    for y in list(range(edge)) + list(range(h - edge, h)):
        for x in range(w):
            assert pixels[y * w + x] > 250, f"{name}: ink at ({x}, {y}) outside the printable area"
PY

# --- values kept: codes, versions, empty cells; totals of numbers only ------------------------
printf 'Country,Code,Version,Amount\nAlgeria,012,10,\nAndorra,020,9.6,2.50\nAngola,024,11,1.25\n' > values.csv
"$TAGPRINT" report --csv values.csv --text values.txt --footer '' > said.txt
python3 - <<'PY'
lines = [l.rstrip() for l in open("values.txt", encoding="cp437", newline="").read().split("\r\n")]
rows = {l.split()[0]: l.split() for l in lines if l.split() and l.split()[0] in ("Algeria", "Andorra", "Angola")}
assert rows["Algeria"] == ["Algeria", "012", "10"], rows["Algeria"]   # the empty amount stays empty
assert rows["Andorra"] == ["Andorra", "020", "9.6", "2.50"], rows["Andorra"]
assert rows["Angola"] == ["Angola", "024", "11", "1.25"], rows["Angola"]
total = next(l.split() for l in lines if l.split()[:1] == ["Total"])
assert total == ["Total", "3.75"], total  # no sum of codes, nor of versions
PY
python3 - <<'PY'
import sqlite3
db = sqlite3.connect("codes.db")
db.execute("create table c(name text, code text, amount integer)")
db.executemany("insert into c values (?,?,?)", [("Algeria", "012", 5), ("Angola", "24", 7), ("Andorra", "20", None)])
db.commit()
PY
"$TAGPRINT" report --sqlite codes.db --query 'select name, code, amount from c order by name' \
  --text codes.txt --footer '' > said.txt
python3 - <<'PY'
lines = [l.split() for l in open("codes.txt", encoding="cp437", newline="").read().split("\r\n")]
assert ["Andorra", "20"] in lines, "a NULL amount stays empty"
assert ["Total", "12"] in lines, [l for l in lines if l[:1] == ["Total"]]  # the TEXT column of digits has no total
PY
if "$TAGPRINT" report --csv values.csv --columns 'Version:nototal' --text x.txt > said.txt 2> err.txt; then
  echo "a column list with an unknown word was accepted"; exit 1
fi
grep -q '"nototal"' err.txt
[ "$(wc -l < err.txt)" -eq 1 ]
[ ! -e x.txt ]

# --- numbers that name records get no total; --totals decides ------------------------------
# A few lines of /etc/services as a table: ports are no amounts.
printf 'Service,Port,Protocol,Aliases\nftp,21,tcp,\nssh,22,tcp,\nhttp,80,tcp,www\nntp,123,udp,\n' > services.csv
"$TAGPRINT" report --csv services.csv --text services.txt --footer '' > said.txt
if grep -q '246' services.txt; then echo "the ports were added up:"; cat services.txt; exit 1; fi
printf 'Year,Region,Units,Amount\n2021,North,3,10.5\n2022,North,4,2\n' > sales-years.csv
"$TAGPRINT" report --csv sales-years.csv --text years.txt --footer '' > said.txt
python3 - <<'PY'
lines = [l.split() for l in open("years.txt", encoding="cp437", newline="").read().split("\r\n")]
assert ["7", "12.5"] in lines, lines[:8]  # no 4043 of the years
PY
for totals in 'Port' 'all' 'none'; do
  "$TAGPRINT" report --csv services.csv --totals "$totals" --text t.txt --footer '' > said.txt
  case $totals in
    none) if grep -q '246' t.txt; then echo "--totals none totalled"; exit 1; fi ;;
    *) grep -q '246' t.txt || { echo "--totals $totals left the ports without their sum"; exit 1; } ;;
  esac
done
for bad in 'Service' 'Nope' ''; do
  if "$TAGPRINT" report --csv services.csv --totals "$bad" --text x.txt > said.txt 2> err.txt; then
    echo "--totals '$bad' was accepted"; exit 1
  fi
  [ "$(wc -l < err.txt)" -eq 1 ]
done
if "$TAGPRINT" report --csv services.csv --columns 'Service,Port:total' --totals none --text x.txt \
     > said.txt 2> err.txt; then
  echo "a column's total word beside --totals was accepted"; exit 1
fi
grep -q 'give one' err.txt

# --- SQLite dates as written, NULL as nothing, REAL points aligned ---------------------------
python3 - <<'PY'
import sqlite3
db = sqlite3.connect("dates.db")
db.execute("create table d(name text, due date, price real)")
db.executemany("insert into d values (?,?,?)",
               [("Ann", "2021-08-14", 3), ("Bob", "2038-01-19", 1.5), ("Cy", None, 2.125)])
db.commit()
PY
"$TAGPRINT" report --sqlite dates.db --query 'select * from d order by name' --text dates.txt \
  --footer '' > said.txt
python3 - <<'PY'
lines = [l.rstrip() for l in open("dates.txt", encoding="cp437", newline="").read().split("\r\n")]
rows = {l.split()[0]: l for l in lines if l.split()[:1] in (["Ann"], ["Bob"], ["Cy"])}
assert rows["Ann"].split() == ["Ann", "2021-08-14", "3.000"], rows["Ann"]
assert rows["Bob"].split() == ["Bob", "2038-01-19", "1.500"], rows["Bob"]
assert rows["Cy"].split() == ["Cy", "2.125"], rows["Cy"]  # NULL: nothing, not " /  /"
points = {l.index(".", l.rindex(" ")) for l in rows.values()}
assert len(points) == 1, f"points not aligned: {rows}"
PY
"$TAGPRINT" report --sqlite dates.db --query 'select * from d order by name' --text dates2.txt \
  --date-format 'DD.MM.YYYY' --footer '' > said.txt
grep -q 'Bob  *19\.01\.2038' dates2.txt
if "$TAGPRINT" report --sqlite dates.db --query 'select * from d' --date-format 'MM/DD' \
     --text x.txt 2> err.txt; then echo "a date format without the year was accepted"; exit 1; fi

# --- a text file holds every character, or says it cannot -----------------------------------
"$TAGPRINT" report --csv countries.csv --text countries-oem.txt > said.txt 2> err.txt
grep -q 'Россия' countries-oem.txt  # written in UTF-8 instead of "??????"
if grep -q '??' countries-oem.txt; then echo "characters lost as ?:"; cat countries-oem.txt; exit 1; fi
grep -q 'UTF-8' err.txt
grep -q 'U+' err.txt
[ "$(wc -l < err.txt)" -eq 1 ]
if "$TAGPRINT" report --csv countries.csv --text refused.txt --text-encoding oem 2> err.txt; then
  echo "--text-encoding oem wrote what its code page lacks"; exit 1
fi
grep -q 'U+0420' err.txt  # Р, the first character CP437 lacks
[ ! -e refused.txt ]
# A code page that has them writes them in it.
head -2 countries.csv > russia.csv
TAGPRINT_OEM_CP=CP866 "$TAGPRINT" report --csv russia.csv --text cp866.txt --text-encoding oem \
  --footer '' > said.txt 2> err.txt || { cat err.txt; exit 1; }
python3 -c 'assert "Москва" in open("cp866.txt", encoding="cp866").read()'

# --- page numbers ---------------------------------------------------------------------------
python3 -c 'print("N,Name"); [print(f"{i},Name {i}") for i in range(1, 381)]' > pages.csv
"$TAGPRINT" report --csv pages.csv --text pages.txt --footer 'Page {page} of {pages}' > said.txt
python3 - <<'PY'
pages = open("pages.txt", encoding="cp437", newline="").read().rstrip("\f").split("\f")
assert len(pages) == 7, len(pages)
for n, page in enumerate(pages, 1):
    footer = [l.strip() for l in page.split("\r\n") if l.strip().startswith("Page ")]
    assert footer == [f"Page {n} of 7"], (n, footer)
PY
# The same on paper: the PDF fills the count in when the document ends.
"$TAGPRINT" report --csv pages.csv --printer A4 --footer 'Page {page} of {pages}' > said.txt
[ "$(pdfinfo out/pages.pdf | sed -n 's/^Pages: *//p')" -ge 3 ]
pages=$(pdfinfo out/pages.pdf | sed -n 's/^Pages: *//p')
pdftotext -layout -f 3 -l 3 out/pages.pdf - | grep -q "Page 3 of $pages\$"
# The default footer, %p and %P, in a UTF-8 text file.
"$TAGPRINT" report --csv pages.csv --text pages8.txt --text-encoding utf-8 \
  --header 'Σελίδα %p/%P, {file}' > said.txt
grep -q 'Σελίδα 3/7, pages.csv' pages8.txt
grep -q 'Page 7 of 7' pages8.txt
if grep -q $'\r' pages8.txt; then echo "UTF-8 text files end their lines with LF"; exit 1; fi

# --- standard input, semicolons, encodings ---------------------------------------------------
printf 'Land;Einwohner;Fläche\r\nÖsterreich;9104772;83878,99\r\nSchweiz;8738791;41285\r\n' > semi.csv
"$TAGPRINT" report --csv - --text stdin.txt --footer '' < semi.csv > said.txt
grep -q '2 records' said.txt
python3 - <<'PY'
lines = [l.split() for l in open("stdin.txt", encoding="cp437", newline="").read().split("\r\n")]
assert ["Österreich", "9104772", "83878,99"] in lines, lines[:6]
assert ["Land", "Einwohner", "Fläche"] in lines
assert ["17843563"] in lines or any(l[-1:] == ["17843563"] for l in lines if l), "inhabitants added up"
PY
printf 'name\tcity\n\xcf\xf0\xe8\xe2\xe5\xf2\t\xcc\xee\xf1\xea\xe2\xe0\n' > cp1251.tsv
"$TAGPRINT" report --csv cp1251.tsv --encoding CP1251 --delimiter tab --text tsv.txt \
  --text-encoding utf-8 --footer '' > said.txt
grep -q 'Привет *Москва' tsv.txt
if "$TAGPRINT" report --csv cp1251.tsv --encoding NOPE --text y.txt 2> err.txt; then
  echo "an unknown encoding was accepted"; exit 1
fi
grep -q 'NOPE' err.txt

# --- the footer's text shares no line with the last rule or the totals ----------------------
# A table shrunk to a smaller font to fit, and one drawn as cells: on every page no rule runs
# through the footer's text, and no text stands over it.
python3 - <<'PY'
import random
random.seed(3)
with open("shrunk.csv", "w") as f:
    f.write("Name," + ",".join(f"Column{k}" for k in range(14)) + "\n")
    for i in range(1, 300):
        f.write(f"Name number {i}," + ",".join(str(random.randint(10**6, 10**8)) for _ in range(14)) + "\n")
PY
"$TAGPRINT" report --csv shrunk.csv -o shrunk.pdf > said.txt
"$TAGPRINT" report --csv pages.csv --cells -o cells.pdf > said.txt
for pdf in shrunk.pdf cells.pdf; do
  pdftotext -bbox "$pdf" bbox.html
  pdftoppm -r 100 -gray "$pdf" rules
  python3 - "$pdf" <<'PY'
import glob, re, sys
pages = re.findall(r"<page .*?</page>", open("bbox.html", encoding="utf-8").read(), re.S)
images = sorted(glob.glob("rules-*.pgm"))
assert len(pages) == len(images) > 1, (len(pages), len(images))
for n, (page, image) in enumerate(zip(pages, images), 1):
    words = [(float(a), float(b), float(c), float(d), w) for a, b, c, d, w in re.findall(
        r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<', page)]
    footer = [w for w in words if w[4] == "Page" and any(
        v[4] == "of" and abs(v[1] - w[1]) < 0.5 for v in words)]
    assert len(footer) == 1, (n, footer)
    top, bottom = footer[0][1], footer[0][3]
    for w in words:
        overlap = w[1] < bottom and w[3] > top and abs(w[1] - top) > 0.5
        assert not overlap, f"{sys.argv[1]} page {n}: {w[4]!r} stands over the footer"
    data = open(image, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace(): pos += 1
        end = pos
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[pos:end]); pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    for y in range(int(top * 100 / 72), int(bottom * 100 / 72) + 1):
        row = pixels[y * width:(y + 1) * width]
        run = longest = 0
        for value in row:
            run = run + 1 if value < 128 else 0
            longest = max(longest, run)
        assert longest < 60, f"{sys.argv[1]} page {n}: a rule runs through the footer at row {y}"
PY
  rm -f rules-*.pgm
done

# --- too wide even fitted: refused, or printed cut with --yes --------------------------------
python3 - <<'PY'
with open("wide.csv", "w") as f:
    f.write(",".join(f"n{k}" for k in range(1, 17)) + "\n")
    f.write(",".join(str(123456789012345 + k) for k in range(1, 17)) + "\n")
PY
if "$TAGPRINT" report --csv wide.csv --printer A4 > said.txt 2> err.txt; then
  echo "a report too wide for the page printed without --yes"; exit 1
fi
grep -q 'wider than the page' err.txt
grep -q -- '--yes' err.txt
"$TAGPRINT" report --csv wide.csv --printer A4 --yes > said.txt
grep -q '1 page' said.txt
