# A preview job killed while it records leaves its page files in a directory of its own; the
# next job of any kind removes them.
for i in $(seq 1 60000); do printf 'line %s of a long report\r\n' "$i"; done > long.txt
"$TAGPRINT" print long.txt --preview > said.txt 2>&1 &
job=$!
for _ in $(seq 1 200); do
  [ "$(ls "$TEMP"/tagprint-pages-*/ 2> /dev/null | grep -c '^fwp')" -ge 20 ] && break
  sleep 0.05
done
kill -9 "$job"
wait "$job" 2> /dev/null || true
[ "$(ls "$TEMP"/tagprint-pages-*/ | grep -c '^fwp')" -ge 20 ]

printf 'a short one\r\n' > short.txt
"$TAGPRINT" print short.txt > said.txt
grep -q '^short.txt: 1 page printed' said.txt
[ -z "$(ls -A "$TEMP")" ]
