# The command line read from the option tables: "--" and values that begin with "-", --version,
# and the man page and bash completion made from the same tables as --help.
printf 'Region,Amount\r\nEast,10.50\r\n' > sales.csv

"$TAGPRINT" --version | grep -Eqx 'tagprint [0-9]+\.[0-9]+(\.[0-9]+)?'

# A value may begin with "-": the title is "-h", not a call for help.
"$TAGPRINT" report --title -h --csv sales.csv --text out.txt > said.txt
grep -q '1 record -> out.txt' said.txt
tr -d '\r' < out.txt | grep -q '^ *-h *$'
"$TAGPRINT" report --csv sales.csv --title=-x --text out.txt > /dev/null
tr -d '\r' < out.txt | grep -q '^ *-x *$'

# "--" ends the options: what follows is a file, even when it looks like an option.
printf 'a dashed name\r\n' > ./-h
"$TAGPRINT" print -- -h > said.txt
grep -q '^-h: 1 page printed' said.txt
pdftotext ./-h.pdf - | grep -q 'a dashed name'

# Mistakes are one line and exit status 2, naming what is wrong.
for args in "print --bogus x" "report --title" "print" "printers extra" "nosuch" "caps --printer" \
            "print --spool=1 x"; do
  status=0
  "$TAGPRINT" $args > /dev/null 2> err.txt || status=$?
  [ "$status" -eq 2 ] || { echo "exit $status for: $args"; cat err.txt; exit 1; }
  [ "$(wc -l < err.txt)" -eq 1 ] || { echo "not one line: $args"; cat err.txt; exit 1; }
done
"$TAGPRINT" print --bogus x 2>&1 | grep -q -- 'unknown option --bogus'
"$TAGPRINT" report --title 2>&1 | grep -q -- '--title needs a value'

# --- the man page shows every command and every option --help shows --------------------------
tooldir=$(dirname "$TAGPRINT")
page="$tooldir/tagprint.1"
[ -s "$page" ]
"$TAGPRINT" --man-page | cmp - "$page"   # made from the tables of the tool beside it
if command -v man > /dev/null; then
  MANWIDTH=200 man -l "$page" 2> /dev/null | col -b > man.txt
else
  sed 's/\\-/-/g; s/\\f[BIR]//g' "$page" > man.txt
fi
commands=$("$TAGPRINT" --help | sed -n '/^commands:/,/^$/p' | awk 'NF > 1 { print $1 }')
[ "$(echo "$commands" | wc -l)" -ge 8 ]
for command in $commands; do
  grep -q "tagprint $command" man.txt || { echo "man page lacks $command"; exit 1; }
  for option in $("$TAGPRINT" "$command" --help | LC_ALL=C grep -oE '(^|[ ,])--?[a-zA-Z][-a-z]*' | tr -d ' ,' | sort -u); do
    [ "$option" = --help ] || [ "$option" = -h ] && continue
    grep -qe "$option" man.txt || { echo "man page lacks $command $option"; exit 1; }
  done
done
grep -q 'EXIT STATUS' man.txt

# --- bash completion: commands, options, printer names, files --------------------------------
source "$TESTS/support/printers.bash"
virtual_printer Laser600 600 215.9 279.4 4.2333
virtual_printer "Front Desk" 300 215.9 279.4 6.35
completion="$tooldir/tagprint.bash"
"$TAGPRINT" --bash-completion | cmp - "$completion"
cat > complete.bash <<'SH'
source "$1"
tagprint() { "$TAGPRINT" "$@"; }
# complete WORD... : what bash offers for the last word, one a line
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tagprint
  printf '%s\n' "${COMPREPLY[@]}"
}
complete_words tagprint pr | sort | tr '\n' ' ' | grep -qx 'print printers '
complete_words tagprint report --ti | grep -qx -- '--title'
complete_words tagprint print -P | grep -qx -- '-P'
complete_words tagprint print --printer "" | grep -qx 'Laser600'
[ "$(complete_words tagprint print -d Fr)" = 'Front\ Desk' ]
touch sample.txt
complete_words tagprint print sam | grep -qx 'sample.txt'
[ -z "$(complete_words tagprint print -- --sam)" ]
echo completion ok
SH
TAGPRINT="$TAGPRINT" PATH="$tooldir:$PATH" bash -e complete.bash "$completion" | grep -qx 'completion ok'
