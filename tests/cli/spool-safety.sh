# Spool files are deleted only once the document holding them has ended well: never when they
# could not be read, never by a preview, never by a job that was killed.

source "$TESTS/support/as_user.bash"

# An unreadable spool file stops the job there: it and those after it stay, the job exits
# non-zero naming it; the file printed before it is deleted with the document that holds it.
chmod 755 .
chmod 777 sys tmp
if ! can_run_as_user; then
  echo "nobody cannot run $TAGPRINT: unreadable case skipped"
else
  mkdir jobs
  printf 'first\r\n' > jobs/a.spl
  printf 'second\r\n' > jobs/b.spl
  printf 'third\r\n' > jobs/c.spl
  chmod 777 jobs
  chmod 666 jobs/*.spl
  chmod 000 jobs/b.spl
  if (cd jobs && as_user "$TAGPRINT" print --spool a.spl b.spl c.spl) > said.txt 2> err.txt; then
    echo "an unreadable spool file passed"; exit 1
  fi
  grep -q 'Error: spool file could not be read. / b.spl: Permission denied' err.txt
  [ "$(tail -n 1 err.txt)" = "tagprint print: cannot read b.spl: Permission denied" ]
  [ ! -e jobs/a.spl ]
  [ -e jobs/b.spl ]
  [ -e jobs/c.spl ]
  pdftotext jobs/Spool.pdf - | grep -q first
fi

# A preview prints nothing, so it deletes nothing.
printf 'first\r\n' > a.spl
printf 'second\r\n' > b.spl
"$TAGPRINT" print --spool --preview a.spl b.spl > said.txt
[ -e a.spl ]
[ -e b.spl ]

# A job killed while it prints leaves every spool file, those it has laid out included: killed
# at two thirds of the time a whole run takes, it has laid out the first file.
# Files long enough that a run takes a good part of a second, far more than starting it does.
make_big() {
  for n in 1 2 3; do
    awk -v n="$n" 'BEGIN { for (i = 1; i <= 30000; i++) printf "spool %s line %s\r\n", n, i }' > "big$n.spl"
  done
}
make_big
# A first run fills the caches later runs find (font matches): the timed run is as the others.
"$TAGPRINT" print --spool big1.spl big2.spl big3.spl > said.txt
make_big
start=$(date +%s%N)
"$TAGPRINT" print --spool big1.spl big2.spl big3.spl > said.txt
whole=$(( ($(date +%s%N) - start) / 1000000 ))
[ ! -e big1.spl ]
# Killed at two thirds of a whole run, or sooner when the run was quicker this time and had
# already ended (a loaded machine times runs unevenly).
caught=no
for part in 66 33 16 8; do
  make_big
  "$TAGPRINT" print --spool big1.spl big2.spl big3.spl > said.txt 2>&1 &
  sleep "$(awk "BEGIN { print $whole * $part / 100 / 1000 }")"
  if kill -9 $! 2> /dev/null; then
    wait $! 2> /dev/null || true
    if [ -e big1.spl ] && [ -e big2.spl ] && [ -e big3.spl ]; then
      caught=yes
      break
    fi
    # Killed only as it was ending: the document was whole before a spool file went.
    pdfinfo Spool.pdf > /dev/null || { echo "a spool file went with no whole document"; exit 1; }
    continue
  fi
  wait $! 2> /dev/null || true
done
[ "$caught" = yes ] || { echo "every run ended before it was killed"; exit 1; }
[ -e big1.spl ]
[ -e big2.spl ]
[ -e big3.spl ]
