# Settings writes that fail are errors naming the file and the reason, never a quiet success; a
# write killed at any moment leaves the file old or new and nothing beside it.
source "$TESTS/support/as_user.bash"
chmod 755 . sys tmp
settings="$TAGPRINT_SYSDIR/MyApp.ini"
if ! can_run_as_user; then
  echo "nobody cannot run $TAGPRINT: permission cases skipped"
else
  # A read-only settings directory: adjust and calibrate --force fail and change nothing.
  printf '[MyApp]\r\nPrnUpd=T\r\nPrnLinCor=0\r\n' > "$settings"
  chmod 644 "$settings"
  chmod 555 sys
  for command in "adjust --remove 2" "calibrate --force"; do
    if as_user "$TAGPRINT" $command > out.txt 2> err.txt; then
      echo "$command succeeded in a read-only directory"; exit 1
    fi
    grep -q "Settings file not written: Permission denied ($settings)" err.txt
    [ "$(cat "$settings")" = "$(printf '[MyApp]\r\nPrnUpd=T\r\nPrnLinCor=0\r\n')" ]
  done
  chmod 755 sys

  # An unreadable settings file: the reason is that it cannot be read.
  chmod 000 "$settings"
  for command in "adjust --remove 2" "adjust" "calibrate" "calibrate --force"; do
    if as_user "$TAGPRINT" $command > out.txt 2> err.txt; then
      echo "$command succeeded on an unreadable file"; exit 1
    fi
    grep -q "Settings file not read: Permission denied ($settings)" err.txt
  done
  chmod 644 "$settings"
fi

# Killed at random moments: the file is whole each time (every key there, old or new values),
# and at most the one temporary name of the run killed last is left, which the next run removes.
printf '[MyApp]\r\nPrnLinCor=0\r\nPrnLinPol=-\r\nMultPoint=1.00\r\nBoxCor=0.00\r\nBoxCorPol=-\r\n' \
  > "$settings"
# The lock beside the file stays for the next run to take; it is no leftover.
leftovers() { ls -A sys | grep '^\.\?MyApp\.ini.' | grep -vx '\.MyApp\.ini\.lock' || true; }
for run in $(seq 1 100); do
  "$TAGPRINT" adjust --multpoint "$((run % 9)).$((run % 7))5" --graphics-up 0.0$((run % 10)) \
    > /dev/null 2>&1 &
  sleep "0.0$((RANDOM % 9))$((RANDOM % 10))"
  kill -9 $! 2> /dev/null || true
  wait $! 2> /dev/null || true
  for k in PrnLinCor PrnLinPol MultPoint BoxCor BoxCorPol; do
    grep -q "^$k=" "$settings" || { echo "run $run: $k missing"; cat "$settings"; exit 1; }
  done
  others="$(leftovers | grep -v '^\.MyApp\.ini\.tp[0-9]*-[0-9]*\.tmp$' || true)"
  [ -z "$others" ] || { echo "run $run left: $others"; exit 1; }
  [ "$(leftovers | wc -l)" -le 1 ]
done
"$TAGPRINT" adjust --multpoint 2 > /dev/null
[ -z "$(leftovers)" ]
