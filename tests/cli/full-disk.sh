# A full disk is a failure said as one, naming the file, and loses nothing: the old output
# stays, a preview whose pages could not be written is no success, and nothing is left behind.
# The disk is a small tmpfs mounted in a private mount namespace (so it goes with the test);
# where neither can be made (not root), the checks are skipped with a message.
if [ "${TAGPRINT_PRIVATE_MOUNTS:-}" != 1 ]; then
  if unshare -m --propagation private true 2> /dev/null; then
    TAGPRINT_PRIVATE_MOUNTS=1 exec unshare -m --propagation private bash -eu "$0"
  fi
  echo "full-disk checks skipped: no private mount namespace can be made here (root needs none)"
  exit 0
fi
mkdir full
if ! mount -t tmpfs -o size=128k tmpfs full 2> mount.txt; then
  echo "full-disk checks skipped: no tmpfs can be mounted here: $(cat mount.txt)"
  exit 0
fi
samples="$TESTS/../../resources/samples"
awk 'BEGIN { for (i = 1; i <= 20000; i++) printf "ledger line %d of a long text\r\n", i }' \
  > ledger.txt
printf 'Region,Amount\n' > sales.csv
for n in $(seq 1 20000); do echo "R$((n % 5)),$n"; done >> sales.csv
printf 'old\n' > full/report.pdf
printf 'old\n' > full/report.txt
head -c 100000 /dev/zero > full/filler  # what is left is less than any of the outputs below

# -o and --text on the full disk: the reason is the full disk, the old files stay as they were,
# nothing is left beside them.
for command in "print ledger.txt -o full/report.pdf" "report --csv sales.csv -o full/report.pdf" \
               "report --csv sales.csv --text full/report.txt"; do
  if "$TAGPRINT" $command > out.txt 2> err.txt; then echo "$command succeeded"; exit 1; fi
  grep -q 'No space left on device (the disk is full)' err.txt || { cat err.txt; exit 1; }
  grep -q 'full/report' err.txt
  [ "$(cat full/report.pdf)" = old ] && [ "$(cat full/report.txt)" = old ]
  [ "$(ls -A full | sort | tr '\n' ' ')" = "filler report.pdf report.txt " ] || { ls -A full; exit 1; }
done

# A preview with TEMP full: it fails naming the full disk (it once said "300 pages in the
# preview" and exited 0), and its page directory goes.
for command in "print ledger.txt --preview" "report --csv sales.csv --preview"; do
  if TEMP="$PWD/full" "$TAGPRINT" $command > out.txt 2> err.txt; then
    echo "$command succeeded: $(cat out.txt)"; exit 1
  fi
  grep -q "the preview's pages: cannot write $PWD/full/.*: No space left on device (the disk is full)" err.txt
  [ "$(grep -c 'Print preview error' err.txt)" -eq 1 ]
  [ -z "$(ls full | grep tagprint-pages || true)" ]
done

# Standard input with TEMP full: the reason, and no copy of the user's text left there.
if head -c 200000 /dev/zero | tr '\0' 'x' | TEMP="$PWD/full" "$TAGPRINT" print - 2> err.txt; then
  exit 1
fi
grep -q "cannot keep standard input: cannot write $PWD/full: No space left on device (the disk is full)" err.txt
[ -z "$(ls full | grep tagprint-stdin || true)" ]

# Settings on a full disk: the change fails with the reason, the file stays whole.
mkdir full/sys
printf '[MyApp]\r\nPrnUpd=T\r\nPrnLinCor=0\r\n' > full/sys/MyApp.ini
cp full/sys/MyApp.ini settings.before
head -c 60000 /dev/zero > full/filler2 2> /dev/null || true
dd if=/dev/zero of=full/filler3 bs=1k count=200 2> /dev/null || true  # the rest of the room
if TAGPRINT_SYSDIR="$PWD/full/sys" "$TAGPRINT" adjust --remove 2 --multpoint 1.5 > out.txt 2> err.txt
then
  echo "adjust succeeded on a full disk"; exit 1
fi
grep -q 'Settings file not written: No space left on device (the disk is full)' err.txt
cmp full/sys/MyApp.ini settings.before
umount full
