# tagprint report --definition: the shipped examples print, read back and scan as they should;
# the command line's table makes a definition that prints the same; definitions that are wrong are
# refused with their place before anything prints; expressions cannot reach out of their sandbox.
examples="$TESTS/../../examples/definitions"
cp -r "$examples"/. .

# --- every example prints to a PDF that qpdf passes and gives its texts back --------------------
for name in invoice statements ledger labels; do
  (cd "$name" && "$TAGPRINT" report --definition "$name.toml" -o "../$name.pdf" > /dev/null)
  qpdf --check "$name.pdf" > /dev/null || { echo "qpdf refuses $name.pdf"; exit 1; }
  pdftotext -layout "$name.pdf" "$name.txt"
done
grep -q "Invoice 2026-0117" invoice.txt
grep -q "Stadtgärtnerei Emmendingen" invoice.txt
grep -q "Statement of account" statements.txt
grep -q "Account 1200 · Bank" ledger.txt
grep -q "Anna Keller" labels.txt

# --- the invoices: each one's EPC code carries its amount due; its number scans ----------------
python3 - <<'PY'
import csv, subprocess, tempfile, os, re
from decimal import Decimal, ROUND_HALF_UP
def cents(x):
    return x.quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
due = {}
for row in csv.DictReader(open("invoice/invoice-lines.csv", encoding="utf-8")):
    net = Decimal(row["Qty"]) * Decimal(row["Price"])
    d = due.setdefault(row["Invoice"], {7: Decimal(0), 19: Decimal(0)})
    d[int(row["Vat"])] += net
expected = {}
for invoice, net in due.items():
    gross = net[7] + cents(net[7] * Decimal("0.07")) + net[19] + cents(net[19] * Decimal("0.19"))
    expected[invoice] = gross
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["pdftoppm", "-r", "300", "-png", "invoice.pdf", os.path.join(tmp, "p")], check=True)
    codes = []
    for png in sorted(os.listdir(tmp)):
        out = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable",
                              os.path.join(tmp, png)], capture_output=True, text=True).stdout
        if out.strip(): codes.append(out)
        bars = subprocess.run(["zbarimg", "--quiet", "-Sdisable", "-Scode128.enable",
                               os.path.join(tmp, png)], capture_output=True, text=True).stdout
        for line in bars.splitlines():
            assert line.startswith("CODE-128:"), line
            assert line[len("CODE-128:"):] in expected, line
payments = {}
for code in codes:
    lines = code.rstrip("\n").split("\n")
    assert lines[:4] == ["BCD", "002", "1", "SCT"], lines
    assert lines[5] == "Gärtnerei Lindner GmbH", lines
    assert lines[6] == "DE44500105175407324931", lines
    invoice = re.search(r"Invoice (\S+)", lines[-1]).group(1)
    payments[invoice] = Decimal(lines[7][3:])
assert payments == expected, (payments, expected)
# The amount due printed on the invoice is the one in its code.
text = open("invoice.txt", encoding="utf-8").read()
for invoice, gross in expected.items():
    assert f"{gross:,.2f}" in text, gross
PY

# --- the labels: every label's barcode scans to its member's number ------------------------------
pdftoppm -r 300 -png labels.pdf sheet
for png in sheet-*.png; do zbarimg --quiet --raw "$png"; done | sort > scanned.txt
tail -n +2 labels/addresses.csv | cut -d, -f1 | sort > members.txt
cmp scanned.txt members.txt || { echo "labels scanned:"; diff scanned.txt members.txt; exit 1; }
[ "$(pdfinfo labels.pdf | awk '/^Pages:/ { print $2 }')" = 2 ]  # 30 labels, 24 a sheet

# --- statements: pages numbered per customer, the balance carried equals the lines before -------
python3 - <<'PY'
import csv, re, subprocess
from decimal import Decimal
rows = list(csv.DictReader(open("statements/transactions.csv", encoding="utf-8")))
pages = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", "statements.pdf"],
        capture_output=True, text=True).stdout).group(1))
seen = {}
carried_checked = 0
for page in range(1, pages + 1):
    text = subprocess.run(["pdftotext", "-layout", "-f", str(page), "-l", str(page),
                           "statements.pdf", "-"], capture_output=True, text=True).stdout
    m = re.search(r"Customer (\S+) · Statement of \S+ · Page (\d+) of (\d+)", text)
    assert m, f"page {page} has no page number"
    customer, number, count = m.group(1), int(m.group(2)), int(m.group(3))
    seen.setdefault(customer, []).append((number, count))
    refs = re.findall(r"^\s*\d\d\.\d\d\.\d{4}\s+(\S+)", text, re.M)
    brought = re.search(r"Balance brought forward\s+([\d,.-]+)", text)
    if brought:
        mine = [r for r in rows if r["CustomerNo"] == customer]
        first = refs[0]
        before = sum(Decimal(r["Amount"]) for r in mine[:[r["Reference"] for r in mine].index(first)])
        assert Decimal(brought.group(1).replace(",", "")) == before, (page, brought.group(1), before)
        carried_checked += 1
for customer, numbers in seen.items():
    n = len(numbers)
    assert numbers == [(i, n) for i in range(1, n + 1)], (customer, numbers)
assert carried_checked >= 1 and any(len(v) > 1 for v in seen.values())
PY
# A parameter narrows the statements: only what was booked until February.
(cd statements && "$TAGPRINT" report --definition statements.toml --param as_of=2026-02-28 \
   --text ../february.txt > /dev/null)
! grep -q "\.03\.2026" february.txt

# --- the table's options make a definition that prints the same --------------------------------
cat > sales.csv <<'EOF'
Region,Item,Units,Amount
North,Seeds,12,30.50
South,Seeds,40,101.25
North,Tools,2,81.00
South,Soil,7,21.70
East,Pots,3,9.99
EOF
"$TAGPRINT" report --csv sales.csv --group Region --print-definition > d.toml
"$TAGPRINT" report --csv sales.csv --group Region -o options.pdf > /dev/null
"$TAGPRINT" report --definition d.toml -o definition.pdf > /dev/null
pdftotext -layout options.pdf options.txt
pdftotext -layout definition.pdf definition.txt
cmp options.txt definition.txt || { diff options.txt definition.txt; exit 1; }
for options in "--group Region --group Item --cells" "--columns Item:text,Amount:999.99,Units --title Sales{1}%p"; do
  # shellcheck disable=SC2086
  "$TAGPRINT" report --csv sales.csv $options --print-definition > e.toml
  # shellcheck disable=SC2086
  "$TAGPRINT" report --csv sales.csv $options --text options.txt > /dev/null
  "$TAGPRINT" report --definition e.toml --text definition.txt > /dev/null
  cmp options.txt definition.txt || { echo "$options:"; cat e.toml; exit 1; }
done

# A definition written for data outside its directory says how it runs; run so, it prints the same.
mkdir elsewhere
"$TAGPRINT" report --csv "$PWD/sales.csv" --group Region --print-definition > elsewhere/d.toml
grep -q "^# The data lies outside the definition's directory: run it with --csv $PWD/sales.csv" \
  elsewhere/d.toml
set +e
"$TAGPRINT" report --definition elsewhere/d.toml -o elsewhere.pdf > /dev/null 2> err.txt
status=$?
set -e
[ "$status" = 2 ] && grep -q "tagprint report --csv FILE" err.txt && [ ! -e elsewhere.pdf ]
"$TAGPRINT" report --definition elsewhere/d.toml --csv sales.csv -o elsewhere.pdf > /dev/null
pdftotext -layout elsewhere.pdf elsewhere.txt
pdftotext -layout options.pdf - | cmp - elsewhere.txt

# --- wrong definitions are refused with their place, and nothing is printed ---------------------
refuse() {  # refuse NAME EXPECTED-PLACE EXPECTED-WORDS
  set +e
  "$TAGPRINT" report --definition "$1.toml" -o "$1.pdf" > out.txt 2> err.txt
  local status=$?
  set -e
  [ "$status" = 2 ] || { echo "$1: exit $status"; cat err.txt; exit 1; }
  grep -q "$1.toml:$2: .*$3" err.txt || { echo "$1: said"; cat err.txt; exit 1; }
  [ ! -e "$1.pdf" ] || { echo "$1 printed"; exit 1; }
}
head='[data]
kind = "csv"
path = "sales.csv"
'
printf '%s\n[[columns]]\nfield = "Region"\ncolour = "red"\n' "$head" > unknown-key.toml
refuse unknown-key 7:1 'unknown key "colour"'
printf '%s\n[[columns]]\nfield = "Regoin"\n' "$head" > missing-field.toml
refuse missing-field 6:9 '"Regoin" is no field'
printf '%s\n[[columns]]\nexpression = "Units * (Amount"\n' "$head" > bad-expression.toml
refuse bad-expression 6:15 "')' expected"
printf '%s\n[[columns]]\nexpression = "Units * Amunt"\n' "$head" > unknown-name.toml
refuse unknown-name 6:23 '"Amunt" is no field'
printf '%s\n[[columns]]\nexpression = "Region * 2"\n' "$head" > type-error.toml
refuse type-error 6:15 "attempt to"
printf '%s\n[[columns]]\nfield = "Region"\n[[items]]\nkind = "image"\nimage = "../logo.png"\n' "$head" > outside.toml
refuse outside 9:9 'leaves it'
printf '%s\n[[columns]]\nfield = "Region"\n[[items]]\nkind = "image"\nimage = "/etc/hostname"\n' "$head" > absolute.toml
refuse absolute 9:9 'relative to its own directory'

# --- expressions reach no file, no command, and one that loops for ever is stopped -------------
printf '%s\n[[columns]]\nexpression = "io.open(\x27/etc/passwd\x27):read()"\n' "$head" > open-file.toml
refuse open-file 6:15 '"io" is no field'
printf '%s\n[[columns]]\nexpression = "os.execute(\x27touch escaped\x27)"\n' "$head" > run-command.toml
refuse run-command 6:15 '"os" is no field'
printf '%s\n[[columns]]\nexpression = "require(\x27os\x27)"\n' "$head" > require.toml
refuse require 6:15 '"require" is no field'
printf '%s\n[[columns]]\nexpression = "load(\x27return 1\x27)()"\n' "$head" > load.toml
refuse load 6:15 '"load" is no field'
printf '%s\n[[columns]]\nexpression = "string.rep(\x27x\x27, 100000000)"\n' "$head" > memory.toml
refuse memory 6:15 'memory'
[ ! -e escaped ]
printf '%s\n[[columns]]\nexpression = "(function() while true do end end)()"\n' "$head" > forever.toml
start=$(date +%s%N)
refuse forever 6:15 'stopped'
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed" -lt 1000 ] || { echo "the endless expression ran $elapsed ms"; exit 1; }

# --- parameters are typed and named -------------------------------------------------------------
set +e
(cd statements && "$TAGPRINT" report --definition statements.toml --param as_of=soon -o x.pdf) 2> err.txt
status=$?
set -e
[ "$status" = 2 ] && grep -q 'the parameter "as_of" is a date' err.txt
set +e
(cd statements && "$TAGPRINT" report --definition statements.toml --param region=North -o x.pdf) 2> err.txt
status=$?
set -e
[ "$status" = 2 ] && grep -q 'no parameter is named "region"' err.txt

# --- JSON data: an array inside the file's object, each invoice's lines made records -----------
mkdir json
cat > json/invoices.json <<'EOF'
{"data": {"invoices": [
  {"number": "A-1", "customer": {"name": "Анна"}, "lines": [
    {"sku": "P-10", "amount": 19.90}, {"sku": "P-11", "amount": 5.10}]},
  {"number": "A-2", "customer": {"name": "王小明"}, "lines": [{"sku": "P-12", "amount": 100.00}]}
]}}
EOF
cat > json/invoices.toml <<'EOF'
[report]
name = "Invoices"

[data]
kind = "json"
path = "invoices.json"
records = "data.invoices"
unnest = "lines"

[[columns]]
field = "lines.sku"
title = "Item"

[[columns]]
field = "lines.amount"
title = "Amount"
picture = "9,999.99"
total = "sum"

[[groups]]
by = "number"
header = "Invoice {number} for {customer.name}"
footer = "Total"
EOF
"$TAGPRINT" report --definition json/invoices.toml --text-encoding utf-8 --text json.txt > /dev/null
python3 - <<'PY'
text = open("json.txt", encoding="utf-8").read()
for want in ("Invoice A-1 for Анна", "Invoice A-2 for 王小明", "P-11", "25.00", "100.00", "125.00"):
    assert want in text, (want, text)
PY
# --json names other data of the kind; --json-records another place for its records.
python3 -c "import json; d = json.load(open('json/invoices.json')); json.dump(d['data'], open('other.json', 'w'))"
"$TAGPRINT" report --definition json/invoices.toml --json other.json --json-records invoices \
  --text-encoding utf-8 --text other.txt > /dev/null
cmp json.txt other.txt

# --- the JSON Schema editors use takes the examples and refuses what the reader refuses --------
if python3 -c "import jsonschema, tomllib" 2> /dev/null; then
  python3 - "$TESTS/../../docs/report-definition.schema.json" <<'PY'
import glob, json, sys, tomllib, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
for path in glob.glob("*/*.toml"):
    jsonschema.validate(tomllib.load(open(path, "rb")), schema)
for bad in ("unknown-key.toml", "outside.toml"):
    try:
        jsonschema.validate(tomllib.load(open(bad, "rb")), schema)
        if bad == "unknown-key.toml":
            sys.exit(f"the schema takes {bad}")
    except jsonschema.ValidationError:
        pass
PY
fi
