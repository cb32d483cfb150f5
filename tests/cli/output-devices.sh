# -o to a device writes to the device itself: a full one is a failure naming it and the reason,
# and the device is never replaced by a file.
samples="$TESTS/../../resources/samples"
printf 'name,amount\nNorth,12\n' > data.csv
for command in "print $samples/SamplPA1.txt" "report --csv data.csv" "testpage"; do
  if "$TAGPRINT" $command -o /dev/full > out.txt 2> err.txt; then
    echo "$command -o /dev/full succeeded"; cat out.txt; exit 1
  fi
  grep -q 'cannot write /dev/full: No space left on device' err.txt
  ! grep -q 'printed' out.txt
  [ -c /dev/full ]
  [ "$("$TAGPRINT" $command -o /dev/stdout 2> /dev/null | head -c 5)" = "%PDF-" ]
done
