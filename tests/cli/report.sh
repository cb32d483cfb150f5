# tagprint report: CSV and SQLite sources on the text file and on a virtual printer.
source "$TESTS/support/printers.bash"
virtual_printer Laser600 600 215.9 279.4 4.2333 "Output=out/%n-%j.pdf" Ready=1

# 150 sales in three regions, sorted by region; amounts with two decimals, some negative.
python3 - <<'PY'
import csv, random
random.seed(7)
rows = []
for region, n in (("East", 70), ("North", 30), ("West", 50)):
    for i in range(n):
        amount = round(random.uniform(-50, 900), 2)
        rows.append((region, f"Rep {i % 7}", random.randint(1, 20), f"{amount:.2f}"))
with open("sales.csv", "w", newline="") as f:
    w = csv.writer(f, lineterminator="\r\n")
    w.writerow(("Region", "Rep", "Units", "Amount"))
    w.writerows(rows)
PY

"$TAGPRINT" report --help | grep -q '^usage: tagprint report'

# --- the text file ---------------------------------------------------------------------------
"$TAGPRINT" report --csv sales.csv --group Region --text out.txt > said.txt
grep -q '150 records -> out.txt' said.txt
python3 - <<'PY'
import csv
from collections import defaultdict
data = open("out.txt", "rb").read()
assert data.endswith(b"\f"), "the last page ends with a form feed"
pages = data[:-1].split(b"\f")
sums, units = defaultdict(float), defaultdict(int)
for r in csv.DictReader(open("sales.csv")):
    sums[r["Region"]] += float(r["Amount"]); units[r["Region"]] += int(r["Units"])
grand = sum(sums.values())
assert len(pages) >= 3, len(pages)
DBL, SGL = b"\xcd", b"\xc4"
records, footers, right_edges = 0, [], set()
for n, page in enumerate(pages):
    assert page.endswith(b"\r\n") and page.count(b"\r\n") == 64, f"page {n + 1}: 64 lines"
    lines = page[:-2].split(b"\r\n")
    assert lines[0].strip().startswith(DBL) and lines[2].strip().startswith(DBL), "titles between double rules"
    assert lines[1].split() == [b"Region", b"Rep", b"Units", b"Amount"], lines[1]
    for line in lines:
        text = line.decode("cp437")
        words = text.split()
        if words and words[0] in sums and len(words) == 5:
            records += 1
            right_edges.add(len(text.rstrip()))
        if text.strip().startswith("Total..."):
            footers.append((n, words[1], words[2]))
assert records == 150, records
assert len(right_edges) == 1, f"numbers end on one right edge: {right_edges}"
assert [(u, a) for _, u, a in footers] == [(str(units[r]), f"{sums[r]:.2f}") for r in ("East", "North", "West")], footers
last = pages[-1].decode("cp437").split("\r\n")
assert any(l.split()[:1] == ["Total"] and l.split()[-1] == f"{grand:.2f}" for l in last if l.strip()), "grand total"
PY

# A file whose regions are mixed prints the same three groups: its records are sorted by them.
python3 - <<'PY'
import random
lines = open("sales.csv").read().split("\r\n")
body = [l for l in lines[1:] if l]
random.seed(3); random.shuffle(body)
open("mixed.csv", "w", newline="").write("\r\n".join([lines[0]] + body) + "\r\n")
PY
"$TAGPRINT" report --csv mixed.csv --group Region --text mixed.txt > said.txt
python3 - <<'PY'
def footers(name):
    text = open(name, "rb").read().decode("cp437")
    return [l.split() for l in text.split("\r\n") if l.strip().startswith("Total...")]
assert footers("mixed.txt") == footers("out.txt") and len(footers("out.txt")) == 3, footers("mixed.txt")
PY

# --- a virtual printer: the same figures, the header on every page, running page totals ------
"$TAGPRINT" report --csv sales.csv --group Region --printer Laser600 --header "Sales by region" > said.txt
pdf=$(ls out/*.pdf)
grep -q "$pdf" said.txt
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[ "$pages" -ge 2 ]
for p in $(seq 1 "$pages"); do
  pdftotext -layout -f "$p" -l "$p" "$pdf" - | grep -q 'Sales by region' || { echo "page $p lacks the header"; exit 1; }
done
pdftotext -layout "$pdf" pdf.txt
python3 - <<'PY'
import csv, re
from collections import defaultdict
rows = list(csv.DictReader(open("sales.csv")))
sums = defaultdict(float)
for r in rows: sums[r["Region"]] += float(r["Amount"])
pages = open("pdf.txt").read().split("\f")
footers = [l.split()[-1] for l in open("pdf.txt") if l.strip().startswith("Total...")]
assert footers == [f"{sums[r]:.2f}" for r in ("East", "North", "West")], footers
# Each page ends with the running total of every record printed so far.
seen = 0.0
for page in pages:
    lines = [l for l in page.splitlines() if l.strip()]
    if not lines: continue
    for l in lines:
        w = l.split()
        if len(w) == 5 and w[0] in sums: seen += float(w[4])
    total = next(l for l in reversed(lines) if re.fullmatch(r"\s*(Total\s+)?\d+\s+-?\d+\.\d\d\s*", l))
    assert abs(float(total.split()[-1]) - seen) < 0.005, (total, seen)
assert abs(seen - sum(sums.values())) < 0.005
PY
rm -rf out

# --- SQLite with a bound parameter, and a CSV with quoted commas and line breaks -------------
python3 - <<'PY'
import sqlite3
db = sqlite3.connect("s.db")
db.execute("create table t(region text, name text, amount integer)")
db.executemany("insert into t values (?,?,?)", [("East" if i % 3 else "West", f"n{i}", i) for i in range(1, 301)])
db.commit()
PY
"$TAGPRINT" report --sqlite s.db --query "select name, amount from t where region = ? order by amount" \
  --param "West" --text q.txt > /dev/null
python3 - <<'PY'
import re
lines = open("q.txt", "rb").read().decode("cp437").split("\r\n")
names = [l.split()[0] for l in lines if len(l.split()) == 2 and re.fullmatch(r"n\d+", l.split()[0])]
assert names == [f"n{i}" for i in range(3, 301, 3)], names[:5]
PY
# The parameter is bound, not pasted into the SQL.
"$TAGPRINT" report --sqlite s.db --query "select name from t where region = ?" \
  --param "West' or '1'='1" --text none.txt > said.txt
grep -q ' 0 records' said.txt

printf 'Name,Note,Amount\r\n"Smith, John","two\r\nlines",5\r\nPlain,"a, b, ""c""",7\r\n"Last","x",9\r\n' > q.csv
"$TAGPRINT" report --csv q.csv --text q2.txt > said.txt
grep -q '3 records' said.txt
python3 - <<'PY'
text = open("q2.txt", "rb").read().decode("cp437")
for needle in ("Smith, John", "two lines", 'a, b, "c"', "Last"):
    assert text.count(needle) == 1, needle
PY

# --- too wide: the page turns to landscape; what is too wide even so is not printed -----------
# Numbers never wrap: eight columns of 15-digit numbers need a landscape page, fourteen do not fit
# even in the smallest font.
python3 - <<'PY'
with open("wide.csv", "w") as f:
    f.write(",".join(f"n{k}" for k in range(1, 15)) + "\n")
    for r in range(3):
        f.write(",".join(str(123456789012345 + 1000 * k + r) for k in range(1, 15)) + "\n")
PY
"$TAGPRINT" report --csv wide.csv --columns n1,n2,n3,n4,n5,n6,n7,n8 --printer Laser600 > said.txt
pdf=$(ls out/*.pdf)
pdfinfo "$pdf" | grep -Eq '^Page size: *792(\.0+)? x 612(\.0+)? pts'
pdftotext -layout "$pdf" - | grep -q '123456789016345'
rm -rf out
if "$TAGPRINT" report --csv wide.csv --printer Laser600 > said.txt 2> err.txt; then
  echo "a report too wide for the page printed"; exit 1
fi
grep -q 'wider than the page' err.txt
[ "$(grep -c '^tagprint report:' err.txt)" -eq 1 ]
[ ! -e out ] || [ -z "$(ls out)" ]

# --- mistakes are one line on stderr and a non-zero exit --------------------------------------
for args in "--csv nosuch.csv --text x.txt" "--csv sales.csv --columns Nope --text x.txt" \
            "--csv sales.csv --group Nope --text x.txt" "--sqlite s.db --text x.txt" \
            "--csv sales.csv --printer Nowhere" "--csv sales.csv --text x.txt --printer Laser600" \
            "--sqlite s.db --query 'select nonsense from t' --text x.txt"; do
  if eval "\"\$TAGPRINT\" report $args" > /dev/null 2> err.txt; then echo "succeeded: $args"; exit 1; fi
  [ "$(wc -l < err.txt)" -eq 1 ] || { echo "not one line: $args"; cat err.txt; exit 1; }
done
# A text file of a report that failed is not left behind.
[ ! -e x.txt ]
