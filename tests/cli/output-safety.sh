# Outputs are written safely: never over an input of the run, whatever name either goes by; a
# file's mode, its other hard links and a link to it are kept; a file the user may not write is
# not replaced; any valid name can be written; a pipe nobody reads is refused at once.
source "$TESTS/support/as_user.bash"
samples="$TESTS/../../resources/samples"
printf 'name,amount\nNorth,12\nSouth,3\n' > data.csv
python3 -c "
import sqlite3
db = sqlite3.connect('shop.db')
db.execute('create table orders(region text, amount real)')
db.execute(\"insert into orders values ('North', 12.5)\")
db.commit()
"
cp shop.db shop.kept
cp data.csv data.kept
printf 'Courier New, 0, 12,\n' > fonts.txt
printf 'A text\r\n' > text.txt
ln shop.db shop-link.db
ln -s data.csv data-link.csv

# --- an input is never an output -----------------------------------------------------------
# Refused before anything is opened, naming both (report's --text on its own database once left
# it empty; -o over the CSV file or the font table replaced it and exited 0).
refused() {
  local said="$1" status=0
  shift
  "$TAGPRINT" "$@" > out.txt 2> err.txt || status=$?
  [ "$status" -eq 2 ] || { echo "$*: status $status"; cat err.txt; return 1; }
  grep -qF -- "$said, which this run reads: give another file" err.txt || { cat err.txt; return 1; }
}
query=(--sqlite shop.db --query "select * from orders")
refused "--text shop.db is the SQLite database shop.db" report "${query[@]}" --text shop.db
refused "-o shop.db is the SQLite database shop.db" report "${query[@]}" -o shop.db
refused "-o shop-link.db is the SQLite database shop.db" report "${query[@]}" -o shop-link.db
refused "-o data.csv is the CSV file data.csv" report --csv data.csv -o data.csv
refused "--text data-link.csv is the CSV file data.csv" report --csv data.csv --text data-link.csv
refused "-o fonts.txt is the font table fonts.txt" print text.txt --fonts fonts.txt -o fonts.txt
refused "-o text.txt is the text text.txt" print text.txt -o text.txt
cmp shop.db shop.kept
cmp data.csv data.kept
# The printer's own output name is an output too: a text named like the PDF it makes.
cp text.txt report.pdf
if "$TAGPRINT" print report.pdf > out.txt 2> err.txt; then echo "printed over its text"; exit 1; fi
grep -q "cannot write $PWD/report.pdf: it is the text report.pdf, which this run reads" err.txt
cmp report.pdf text.txt

# --- what the target is stays what it was --------------------------------------------------
mkdir shared
printf 'old' > private.pdf && chmod 600 private.pdf
printf 'old' > shared/linked.pdf && ln shared/linked.pdf hard.pdf
printf 'old' > shared/target.pdf && ln -s shared/target.pdf symlink.pdf
ln -s shared/made.pdf dangling.pdf
for file in private.pdf hard.pdf symlink.pdf dangling.pdf; do
  "$TAGPRINT" print text.txt -o "$file" > /dev/null
done
[ "$(stat -c %a private.pdf)" = 600 ]
[ "$(stat -c %h hard.pdf)" = 2 ] && cmp hard.pdf shared/linked.pdf
[ -L symlink.pdf ] && [ "$(head -c 5 shared/target.pdf)" = %PDF- ]
[ -L dangling.pdf ] && [ "$(head -c 5 shared/made.pdf)" = %PDF- ]
[ -z "$(ls -A . shared | grep -E '\.tp[0-9]+-[0-9]+\.' || true)" ]

# A file the user may not write is not replaced, though its directory may be written.
chmod 755 .
chmod 777 sys tmp
if can_run_as_user; then
  mkdir open && chmod 777 open
  printf 'theirs' > open/locked.pdf && chmod 444 open/locked.pdf
  if as_user "$TAGPRINT" print text.txt -o open/locked.pdf > out.txt 2> err.txt; then
    echo "a read-only file of another user was replaced"; exit 1
  fi
  grep -q 'cannot write open/locked.pdf: Permission denied' err.txt || { cat err.txt; exit 1; }
  [ "$(cat open/locked.pdf)" = theirs ]
else
  echo "nobody cannot run $TAGPRINT: the read-only file case is skipped"
fi

# A name as long as a name may be (the temporary name beside it once made it "too long").
long=$(printf 'n%.0s' $(seq 1 246)).pdf
"$TAGPRINT" print text.txt -o "$long" > /dev/null
[ "$(head -c 5 "$long")" = %PDF- ]
"$TAGPRINT" report --csv data.csv --text "${long%.pdf}.txt" > /dev/null

# --- pipes ---------------------------------------------------------------------------------
# Without a reader, -o fails at once (it once waited for ever); with one, the reader gets the
# whole document. A database that is a pipe is refused as no file.
mkfifo out.fifo
if timeout 20 "$TAGPRINT" print text.txt -o out.fifo > out.txt 2> err.txt; then exit 1; fi
grep -q 'cannot open out.fifo: it is a pipe no program reads' err.txt
cat out.fifo > from-pipe.pdf &
reader=$!
timeout 20 "$TAGPRINT" print text.txt -o out.fifo > /dev/null
wait "$reader"
[ "$(head -c 5 from-pipe.pdf)" = %PDF- ]
mkfifo db.fifo
if timeout 20 "$TAGPRINT" report --sqlite db.fifo --query "select 1" 2> err.txt; then exit 1; fi
grep -q 'The database is a pipe, not a file' err.txt
