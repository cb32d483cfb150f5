# Many documents in one run: --each makes every input a document of its own, each exactly the
# file a run with that input alone makes, -o naming each one by %n; --jobs makes them in worker
# processes. A document that fails is named and the others are made.
samples="$TESTS/../../resources/samples"
cp "$samples"/SamplPA1.txt "$samples"/SamplPA2.txt "$samples"/PRINTEST.TXT "$samples"/*.bmp .
printf 'Region,Item,Amount\nNorth,Seeds,30.5\nSouth,Soil,21.7\n' > north.csv
printf 'Region,Item,Amount\nEast,Tools,81\n' > east.csv
mkdir alone out

# The documents made alone, to compare with.
for text in SamplPA1.txt SamplPA2.txt PRINTEST.TXT; do
  "$TAGPRINT" print "$text" -o "alone/${text%.*}.pdf" > /dev/null
done
for csv in north east; do
  "$TAGPRINT" report --csv "$csv.csv" -o "alone/$csv.pdf" > /dev/null
done

# One process and four: every document as if made alone, and one summary line each.
for jobs in 1 4; do
  rm -f out/*
  "$TAGPRINT" print --each --jobs "$jobs" -o 'out/%n.pdf' SamplPA1.txt SamplPA2.txt PRINTEST.TXT \
    > said.txt
  [ "$(wc -l < said.txt)" -eq 3 ]
  grep -qx 'SamplPA2.txt: 3 pages printed on PDF (out/SamplPA2.pdf)' said.txt
  for name in SamplPA1 SamplPA2 PRINTEST; do cmp "alone/$name.pdf" "out/$name.pdf"; done
  "$TAGPRINT" report --each --jobs "$jobs" --csv north.csv east.csv -o 'out/%n.pdf' > /dev/null
  cmp alone/north.pdf out/north.pdf
  cmp alone/east.pdf out/east.pdf
  [ -z "$(ls -A out | grep '\.part$')" ]
done

# A document that cannot be made is named; the others are made, and the run fails.
rm -f out/*
if "$TAGPRINT" print --each --jobs 2 -o 'out/%n.pdf' SamplPA1.txt missing.txt PRINTEST.TXT \
     > said.txt 2> err.txt; then exit 1; fi
grep -q 'missing.txt' err.txt
cmp alone/SamplPA1.pdf out/SamplPA1.pdf
cmp alone/PRINTEST.pdf out/PRINTEST.pdf

# Lines that cannot be split are refused before anything is printed (exit status 2).
mkdir a b
cp SamplPA1.txt a/same.txt
cp SamplPA2.txt b/same.txt
rm -f out/*
for case in "-o one.pdf SamplPA1.txt SamplPA2.txt:names one file for 2 documents" \
            "-o out/%n.pdf a/same.txt b/same.txt:would both be written to out/same.pdf" \
            "--preview SamplPA1.txt:--preview makes one of all" \
            "--spool SamplPA1.txt:--spool makes one of all" \
            "--jobs 0 -o out/%n.pdf SamplPA1.txt:--jobs 0: give a number"; do
  args=${case%%:*} said=${case#*:}
  status=0
  # shellcheck disable=SC2086
  "$TAGPRINT" print --each $args > /dev/null 2> err.txt || status=$?
  [ "$status" -eq 2 ]
  grep -qF -- "$said" err.txt
done
[ -z "$(ls -A out)" ]
status=0
"$TAGPRINT" print --jobs 2 SamplPA1.txt 2> err.txt || status=$?
[ "$status" -eq 2 ] && grep -q -- '--jobs goes with --each' err.txt
status=0
"$TAGPRINT" report --csv north.csv east.csv 2> err.txt || status=$?
[ "$status" -eq 2 ] && grep -q -- 'go with --each' err.txt
# A definition's data files are the inputs of their own option; the definition stays for each.
cp -r "$TESTS/../../examples/definitions/statements" stm
head -30 stm/transactions.csv > few.csv
"$TAGPRINT" report --definition stm/statements.toml --each --csv stm/transactions.csv few.csv \
  -o 'out/%n.pdf' > said.txt
[ -s out/transactions.pdf ] && [ -s out/few.pdf ]
grep -q '134 records' said.txt && grep -q '29 records' said.txt
status=0
"$TAGPRINT" report --definition stm/statements.toml --each few.csv -o 'out/%n.pdf' \
  2> err.txt || status=$?
[ "$status" -eq 2 ] && grep -q -- 'give --csv few.csv' err.txt
