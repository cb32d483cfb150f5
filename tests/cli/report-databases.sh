# tagprint report --db and --json against private servers started here: a grouped, totalled report
# of 100,000 rows prints the same text as the same rows exported to CSV, queries that would change
# anything are refused, passwords come from their standard places, a server stopped in the middle
# of a report leaves no file, and JSON Lines orders print grouped by customer.
support="$TESTS/../support"

pg_dir=""
maria_dir=""
cleanup() {
  [ -n "$pg_dir" ] && bash "$support/private_postgres.sh" stop "$pg_dir"
  [ -n "$maria_dir" ] && bash "$support/private_mariadb.sh" stop "$maria_dir"
  return 0
}
trap cleanup EXIT

# Rows of orders: regions in three scripts, exact amounts, dates, a timestamp, NULLs.
python3 - <<'PY'
import csv
regions = ["North", "Север", "Юг", "北部", "南部", "West"]
with open("orders.csv", "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(["id", "region", "customer", "amount", "ordered", "note"])
    for i in range(1, 100001):
        w.writerow([i, regions[i * 6 // 100001], "Клиент %d 顧客" % (i % 997),
                    "%d.%02d" % (i % 10007 + 1, i % 100), "2024-%02d-%02d" % (i % 12 + 1, i % 28 + 1),
                    "" if i % 5 == 0 else "n%d" % (i % 13)])
PY
columns='id,region,customer,amount,ordered,note'

same_text() {  # same_text A.pdf B.pdf: the two documents say the same, page by page
  pdftotext -layout "$1" a.txt
  pdftotext -layout "$2" b.txt
  cmp -s a.txt b.txt || { echo "$1 and $2 differ:"; diff a.txt b.txt | head -20; exit 1; }
}

# --- PostgreSQL ----------------------------------------------------------------------------
if eval "$(bash "$support/private_postgres.sh" start)"; then
  pg_dir="$PRIVATE_PG_DIR"
  psql=("$PRIVATE_PG_BIN/psql" -q -v ON_ERROR_STOP=1 -h "$PRIVATE_PG_SOCKET" -U tagprint -d tagprint)
  "${psql[@]}" -c "create table orders(id int primary key, region text, customer text,
                   amount numeric(12,2), ordered date, note text)" \
               -c "\\copy orders from 'orders.csv' with (format csv, header true, null '')" \
               -c "create table big as select g as id, 'r' || (g / 100000) as region,
                   g * 0.01 as amount from generate_series(1, 1000000) g"
  url="postgresql://tagprint@/tagprint?host=$PRIVATE_PG_SOCKET"
  query="select $columns from orders order by region, id"

  "$TAGPRINT" report --db "$url" --query "$query" --group region -o pg.pdf > said.txt
  grep -q "100000 records" said.txt || { cat said.txt; exit 1; }
  # The same rows exported to CSV, printed with the same columns.
  "${psql[@]}" -c "\\copy ($query) to 'pg-export.csv' with (format csv, header true)"
  "$TAGPRINT" report --csv pg-export.csv --columns "$columns" --group region -o csv.pdf > /dev/null
  same_text pg.pdf csv.pdf
  # The grand total to the cent, the names exactly as stored.
  total=$("${psql[@]}" -tA -c "select sum(amount) from orders")
  grep -q "$total" a.txt || { echo "no grand total $total"; grep Total a.txt | tail -3; exit 1; }
  grep -q "Клиент 996 顧客" a.txt
  grep -q "南部" a.txt

  # Queries that would change anything are refused, or fail in the read-only session.
  for q in "delete from orders" "select 1; drop table orders" \
           "select pg_terminate_backend(pid) from pg_stat_activity" \
           "with gone as (delete from orders returning id) select * from gone"; do
    if "$TAGPRINT" report --db "$url" --query "$q" --text out.txt 2> err.txt; then
      echo "ran: $q"; exit 1
    fi
    grep -q "postgresql://" err.txt || { cat err.txt; exit 1; }
  done
  [ "$("${psql[@]}" -tA -c 'select count(*) from orders')" = 100000 ]

  # Passwords: never in the URL, from PGPASSWORD, ~/.pgpass or --password-file.
  reader="postgresql://reader@/tagprint?host=$PRIVATE_PG_SOCKET"
  set +e
  "$TAGPRINT" report --db "postgresql://reader:$PRIVATE_PG_READER_PASSWORD@/tagprint" \
    --query "select 1" --text out.txt 2> err.txt
  status=$?
  set -e
  [ "$status" = 2 ] || { echo "exit $status for a password in the URL"; exit 1; }
  grep -q "\.pgpass" err.txt
  ! grep -q "$PRIVATE_PG_READER_PASSWORD" err.txt
  ! PGPASSFILE=/nonexistent "$TAGPRINT" report --db "$reader" --query "select 1 as x" --text out.txt 2> /dev/null
  PGPASSWORD="$PRIVATE_PG_READER_PASSWORD" "$TAGPRINT" report --db "$reader" --query "select 1 as x" --text out.txt > /dev/null
  mkdir -p home
  echo "*:*:*:reader:$PRIVATE_PG_READER_PASSWORD" > home/.pgpass
  chmod 600 home/.pgpass
  HOME="$PWD/home" "$TAGPRINT" report --db "$reader" --query "select 1 as x" --text out.txt > /dev/null
  echo "$PRIVATE_PG_READER_PASSWORD" > password
  PGPASSFILE=/nonexistent "$TAGPRINT" report --db "$reader" --password-file password \
    --query "select 1 as x" --text out.txt > /dev/null

  # A group asked of a query that does not sort its rows is named.
  "$TAGPRINT" report --db "$url" --query "select region, amount from orders" --group region \
    --text out.txt > /dev/null 2> err.txt
  grep -q "no ORDER BY" err.txt

  # A report definition over the server: the statements example, its transactions in a table
  # and its filter a query naming the definition's parameter, prints as it does from its CSV
  # file, each customer's pages numbered of their own (a first run counts them).
  mkdir stm && cp "$TESTS/../../examples/definitions/statements/"* stm/
  "${psql[@]}" -c 'create table transactions("CustomerNo" text, "Customer" text, "Street" text,
                   "Postcode" text, "City" text, "Date" date, "Reference" text, "Text" text,
                   "Amount" numeric(12,2), n serial)' \
               -c '\copy transactions("CustomerNo", "Customer", "Street", "Postcode", "City",
                   "Date", "Reference", "Text", "Amount") from '"'stm/transactions.csv'"' with (format csv, header true)'
  python3 - "$url" <<'PY'
import re, sys
text = open("stm/statements.toml", encoding="utf-8").read()
data = ('[data]\nkind = "db"\nurl = "%s"\nquery = """select * from transactions\n'
        '  where "Date" <= :as_of order by "CustomerNo", "Date", n"""\n\n' % sys.argv[1])
db = re.sub(r"\[data\]\n(?:[^\[\n][^\n]*\n|\n)*", lambda m: data, text, count=1)
assert 'kind = "db"' in db
open("stm/statements-db.toml", "w", encoding="utf-8").write(db)
open("stm/with-password.toml", "w", encoding="utf-8").write(
    db.replace("postgresql://tagprint@", "postgresql://tagprint:secret@"))
PY
  "$TAGPRINT" report --definition stm/statements.toml -o stm-csv.pdf > /dev/null
  "$TAGPRINT" report --definition stm/statements-db.toml -o stm-db.pdf > /dev/null
  same_text stm-csv.pdf stm-db.pdf
  grep -q "Page 1 of" a.txt
  # A definition's URL holds no password: refused at its place, nothing connects or prints.
  set +e
  "$TAGPRINT" report --definition stm/with-password.toml -o pw.pdf > /dev/null 2> err.txt
  status=$?
  set -e
  [ "$status" = 2 ] || { echo "exit $status for a URL with a password"; cat err.txt; exit 1; }
  grep -q "with-password.toml:[0-9]*:[0-9]*:" err.txt || { cat err.txt; exit 1; }
  ! grep -q secret err.txt || { echo "the password was shown"; cat err.txt; exit 1; }
  [ ! -e pw.pdf ]

  # The server stopped in the middle of a million-row report: exit 1, the server named, no file.
  "$TAGPRINT" report --db "$url" --query "select * from big order by id" --group region \
    -o big.pdf > /dev/null 2> err.txt &
  report=$!
  sleep 2
  setpriv --reuid=65534 --regid=65534 --clear-groups "$PRIVATE_PG_BIN/pg_ctl" \
    -D "$pg_dir/data" -m immediate -w stop > /dev/null 2>&1 ||
    "$PRIVATE_PG_BIN/pg_ctl" -D "$pg_dir/data" -m immediate -w stop > /dev/null
  set +e
  wait "$report"
  status=$?
  set -e
  [ "$status" = 1 ] || { echo "exit $status after the server stopped"; cat err.txt; exit 1; }
  grep -q "postgresql://tagprint@/tagprint" err.txt || { cat err.txt; exit 1; }
  [ ! -e big.pdf ] || { echo "a half-written big.pdf was left"; exit 1; }
  ! ls ./*.pdf.* 2> /dev/null
else
  echo "skipped PostgreSQL: the private server did not start"
fi

# --- MariaDB -------------------------------------------------------------------------------
if eval "$(bash "$support/private_mariadb.sh" start)"; then
  maria_dir="$PRIVATE_MARIADB_DIR"
  maria=(mariadb --no-defaults -S "$PRIVATE_MARIADB_SOCKET" -utagprint "-p$PRIVATE_MARIADB_PASSWORD" tagprint)
  python3 - > orders.sql <<'PY'
import csv
print("create table orders(id int primary key, region varchar(20), customer varchar(40),"
      " amount decimal(12,2), ordered date, note varchar(20));")
rows = list(csv.reader(open("orders.csv", encoding="utf-8")))[1:]
def q(v):
    return "NULL" if v == "" else "'" + v + "'"
for k in range(0, len(rows), 1000):
    print("insert into orders values " + ",".join(
        "(%s,%s,%s,%s,%s,%s)" % (r[0], q(r[1]), q(r[2]), r[3], q(r[4]), q(r[5])) for r in rows[k:k + 1000]) + ";")
PY
  "${maria[@]}" < orders.sql
  url="mariadb://tagprint@localhost/tagprint?socket=$PRIVATE_MARIADB_SOCKET"
  # The binary collation sorts as PostgreSQL's C collation and Python do.
  query="select $columns from orders order by region collate utf8mb4_bin, id"
  printf '[client]\npassword=%s\n' "$PRIVATE_MARIADB_PASSWORD" > home/.my.cnf 2> /dev/null ||
    { mkdir -p home; printf '[client]\npassword=%s\n' "$PRIVATE_MARIADB_PASSWORD" > home/.my.cnf; }
  chmod 600 home/.my.cnf
  HOME="$PWD/home" "$TAGPRINT" report --db "$url" --query "$query" --group region -o maria.pdf > said.txt
  grep -q "100000 records" said.txt || { cat said.txt; exit 1; }
  # The same rows exported (tab-separated, NULL written out) and made CSV.
  "${maria[@]}" --batch --raw -e "$query" | python3 -c '
import csv, sys
w = csv.writer(sys.stdout)
for line in sys.stdin:
    w.writerow(["" if v == "NULL" else v for v in line.rstrip("\n").split("\t")])' > maria-export.csv
  "$TAGPRINT" report --csv maria-export.csv --columns "$columns" --group region -o mcsv.pdf > /dev/null
  same_text maria.pdf mcsv.pdf
  total=$("${maria[@]}" -N -e "select sum(amount) from orders")
  grep -q "$total" a.txt || { echo "no grand total $total"; grep Total a.txt | tail -3; exit 1; }

  for q in "delete from orders" "select 1; drop table orders" \
           "select * from orders into outfile '/tmp/tagprint-orders.txt'"; do
    if HOME="$PWD/home" "$TAGPRINT" report --db "$url" --query "$q" --text out.txt 2> err.txt; then
      echo "ran: $q"; exit 1
    fi
    grep -q "mysql://" err.txt || { cat err.txt; exit 1; }
  done
  [ "$("${maria[@]}" -N -e 'select count(*) from orders')" = 100000 ]
  # Without the option file the server asks for the password in vain; a password file serves.
  ! HOME="$PWD/nohome" "$TAGPRINT" report --db "$url" --query "select 1 as x" --text out.txt 2> /dev/null
  echo "$PRIVATE_MARIADB_PASSWORD" > password
  HOME="$PWD/nohome" "$TAGPRINT" report --db "$url" --password-file password \
    --query "select 1 as x" --text out.txt > /dev/null
else
  echo "skipped MariaDB: the private server did not start"
fi

# --- JSON Lines: 100,000 orders with nested customer fields, grouped by customer ------------
python3 - <<'PY'
import json
with open("orders.jsonl", "w", encoding="utf-8") as f:
    for i in range(100000):
        customer = json.dumps({"name": ["Анна", "王小明", "Zoë", "Ólafur"][i % 4],
                               "city": "City %d" % (i % 7)}, ensure_ascii=False)
        # Amounts written with their cents, as money is: 12.50, never 12.5.
        f.write('{"id": %d, "customer": %s, "amount": %d.%02d}\n' % (i, customer, i % 500, i % 100))
PY
"$TAGPRINT" report --json orders.jsonl --columns customer.name,id,amount --group customer.name \
  --text-encoding utf-8 --text json.txt > said.txt
grep -q "100000 records" said.txt
python3 - <<'PY'
text = open("json.txt", encoding="utf-8").read()
heads = [l.strip() for l in text.splitlines() if l.strip().startswith("customer.name: ")]
assert heads == ["customer.name: Zoë", "customer.name: Ólafur", "customer.name: Анна",
                 "customer.name: 王小明"], heads
total = sum(round((i % 500) * 100 + i % 100) for i in range(100000))
grand = "%d.%02d" % (total // 100, total % 100)
assert any(l.split()[-1:] == [grand] for l in text.splitlines()), grand
PY
cat orders.jsonl | "$TAGPRINT" report --json - --group customer.name --text stdin.txt > said.txt
grep -q "100000 records" said.txt
