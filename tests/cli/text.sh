# Plain texts printed as they are: every line comes back from the PDF, nothing is taken for a tag.
texts="$TESTS/../plaintext/texts"
cp "$texts"/* .
# The lines of a PDF as pdftotext -layout lays them out, page headers and trailing blanks left
# out; right-to-left runs come back between U+202B and U+202C, which are taken out too.
body() {
  pdftotext -layout "$@" - | tr -d '\f' | sed 's/[[:space:]]*$//' | grep -v 'Page [0-9]* of' |
    sed 's/\xe2\x80\xab//g; s/\xe2\x80\xac//g; s/^ //; s/ $//'
}

# A C file with tabs, includes, "a<b && c>d", "<end>" and "<Printer>": every line back, character
# for character, tabs expanded to 8.
"$TAGPRINT" text socket.c -o socket.pdf > said.txt
grep -q '^socket.c: 1 page printed on PDF (socket.pdf)$' said.txt
diff <(pdftotext -layout socket.pdf - | tr -d '\f' | sed 's/[[:space:]]*$//' | sed 1d) \
     <(expand -t 8 socket.c | sed 's/[[:space:]]*$//')
# tagprint print takes its pieces for tags: it says so, names the first, and exits 3.
status=0
"$TAGPRINT" print socket.c -o print.pdf > /dev/null 2> err.txt || status=$?
[ "$status" -eq 3 ] || { echo "print exited $status"; exit 1; }
grep -q 'socket.c:2:42: "<gward@python.net>" is no tag' err.txt
grep -q '5 pieces were removed in all' err.txt
grep -q 'tagprint text' err.txt
# A tagged text whose tags are all of the format prints as before, silently.
printf 'Region<f1,p900>Amount\r\n<b 0,0.9,0.2,7.4,1,,>North\r\n' > tagged.txt
"$TAGPRINT" print tagged.txt -o tagged.pdf > /dev/null 2> err.txt
[ ! -s err.txt ]

# The page's width decides: 80 characters and 60 lines on A4 at the default size, 120 in
# landscape; a small paper prints (no question asked).
python3 -c "
for i in range(1, 131): print(('%03d ' % i) + 'x' * 76)
" > wide.txt
"$TAGPRINT" text wide.txt --paper A4 -o wide.pdf > /dev/null
[ "$(pdftotext -f 1 -l 1 -layout wide.pdf - | grep -c '^[0-9][0-9][0-9] x\{76\}$')" -ge 60 ]
python3 -c "print('y' * 119 + 'Z')" > long.txt
"$TAGPRINT" text long.txt --paper A4 --landscape -o long.pdf > /dev/null
[ "$(body long.pdf | grep -c 'y\{119\}Z')" -eq 1 ]
"$TAGPRINT" text long.txt --paper 148x210mm -o small.pdf > /dev/null < /dev/null
[ "$(body small.pdf | tr -d '\n')" = "$(cat long.txt)" ]  # wrapped, nothing lost

# Headers: the file's name and "Page N of M", counted per file; two files, two numberings.
seq 1 150 > numbers.txt
"$TAGPRINT" text numbers.txt long.txt -o two.pdf > said.txt
grep -q '^2 texts: 4 pages printed on PDF (two.pdf)$' said.txt
pdftotext -layout two.pdf - > two.txt
for header in 'numbers.txt *Page 1 of 3' 'numbers.txt *Page 3 of 3' 'long.txt *Page 1 of 1'; do
  grep -q "$header" two.txt || { echo "no header $header"; exit 1; }
done
[ "$(body two.pdf | head -150)" = "$(seq 1 150)" ]
# Headers and footers of one's own; none at all.
"$TAGPRINT" text numbers.txt --header 'left {file}|{page}/{pages}|right' --footer '|end of {page}|' \
  -o own.pdf > /dev/null
pdftotext -f 2 -l 2 -layout own.pdf - | grep -q 'left numbers.txt *2/3 *right'
pdftotext -f 2 -l 2 -layout own.pdf - | grep -q 'end of 2'
"$TAGPRINT" text numbers.txt --no-header -o bare.pdf > /dev/null
if pdftotext bare.pdf - | grep -q 'Page'; then echo "a header"; exit 1; fi

# Line numbers on every line, two columns and two pages on one landscape sheet, with frames.
"$TAGPRINT" text socket.c --line-numbers -o numbered.pdf > /dev/null
[ "$(pdftotext -layout numbered.pdf - | grep -c '^ *[0-9]\+\( \|$\)')" -eq "$(wc -l < socket.c)" ]
pdftotext -layout numbered.pdf - | grep -q '^ *14 .*return a<b && c>d;'
seq 1 100 > hundred.txt
"$TAGPRINT" text hundred.txt --columns 2 --no-header -o columns.pdf > said.txt
grep -q '1 page printed' said.txt
pdfinfo columns.pdf | grep -q 'Page size: *842 x 595 pts'
pdftotext -layout columns.pdf - | grep -q '^1  *[0-9][0-9] *$'
"$TAGPRINT" text numbers.txt --n-up 2 -o nup.pdf > said.txt
grep -q 'numbers.txt: 3 pages on 2 sheets printed on PDF' said.txt
pdfinfo nup.pdf | grep -q 'Page size: *842 x 595 pts'
pdftotext -f 1 -l 1 -layout nup.pdf - | grep -q 'Page 1 of 3.*Page 2 of 3'

# A man page's overstrikes are bold and underlined; the text reads as written.
"$TAGPRINT" text seedtray.1.txt -o man.pdf > /dev/null
pdffonts man.pdf | grep -q 'LiberationMono-Bold'
body man.pdf | grep -q '^NAME$'
body man.pdf | grep -q 'seedtray \[-r ROWS\] \[-c COLUMNS\] FILE...'
# Latin-1 is read as CP1252, never as the OEM code page; line ends of every kind end lines, a form
# feed starts a page.
"$TAGPRINT" text aland-latin1.txt -o aland.pdf > /dev/null
body aland.pdf | grep -q 'finska för Åland.'
body aland.pdf | grep -q 'kostar 5 € på posten'
"$TAGPRINT" text mixed-ends.txt -o ends.pdf > /dev/null
[ "$(body ends.pdf | tr '\n' ' ')" = "one two three four five six on the second page " ]
[ "$(pdfinfo ends.pdf | awk '/^Pages:/ {print $2}')" = 2 ]
printf 'one\r\ntwo\nthree\r\n' | "$TAGPRINT" text - -o stdin.pdf > said.txt
grep -q '^-: 1 page printed' said.txt
[ "$(body stdin.pdf | tr '\n' ' ')" = "one two three " ]
# Every script: right to left, shaped, wide characters in two columns; every character comes back
# in its order (pdftotext moves the blank before a right-to-left run into its marks).
"$TAGPRINT" text scripts.txt -o scripts.pdf > /dev/null
diff <(body scripts.pdf | tr -d ' ') <(tr -d ' ' < scripts.txt)

# Highlighting: keywords in a bold face, comments in an italic one.
"$TAGPRINT" text socket.c --highlight -o lit.pdf > /dev/null
pdffonts lit.pdf > fonts.txt
grep -q 'LiberationMono-Bold ' fonts.txt
grep -q 'LiberationMono-Italic ' fonts.txt
diff <(body lit.pdf) <(expand -t 8 socket.c | sed 's/[[:space:]]*$//; s/^ //')
"$TAGPRINT" text numbers.txt --highlight=c --no-color -o mono.pdf > /dev/null
cp numbers.txt numbers
"$TAGPRINT" text numbers --highlight -o plain.pdf > /dev/null 2> err.txt
grep -q 'numbers: no language known' err.txt

# Lines cut at the edge are counted; tabs of another size.
"$TAGPRINT" text long.txt --truncate -o cut.pdf > /dev/null 2> err.txt
grep -q '1 line cut' err.txt
printf 'a\tb\n' > tab.txt
"$TAGPRINT" text tab.txt --tab-size 4 -o tab.pdf > /dev/null
[ "$(body tab.pdf)" = "a   b" ]

# Mistakes: one line naming what is wrong, nothing written.
printf 'ELF\0\0\1' > binary
for case in "1:text missing.txt" "1:text binary" "2:text numbers.txt --n-up 3" \
            "2:text numbers.txt --font No-Such-Face" "2:text numbers.txt --highlight=no-such" \
            "2:text numbers.txt --tab-size 0" "2:text numbers.txt --font-size 9 --chars-per-line 80" \
            "2:text numbers.txt --encoding KLINGON" "2:text - - -o x.pdf" \
            "2:text numbers.txt --landscape --portrait"; do
  want=${case%%:*} args=${case#*:}
  status=0
  "$TAGPRINT" $args -o x.pdf > /dev/null 2> err.txt < /dev/null || status=$?
  [ "$status" -eq "$want" ] || { echo "exit $status for: $args"; cat err.txt; exit 1; }
  [ "$(wc -l < err.txt)" -eq 1 ] || { echo "not one line: $args"; cat err.txt; exit 1; }
done
[ ! -e x.pdf ]
status=0
"$TAGPRINT" text numbers.txt -o numbers.txt 2> /dev/null || status=$?
[ "$status" -eq 2 ] && [ "$(head -1 numbers.txt)" = 1 ]
grep -q 'NUL' <("$TAGPRINT" text binary -o x.pdf 2>&1)
"$TAGPRINT" text binary --encoding UTF-16LE -o x.pdf > /dev/null

# tagprint print of several texts into one document deletes none of them; --spool says it does.
printf 'first\r\n' > a.txt
printf 'second\r\n' > b.txt
"$TAGPRINT" print a.txt b.txt -o ab.pdf > said.txt
grep -q '^2 texts: 2 pages printed on PDF (ab.pdf)$' said.txt
[ -e a.txt ] && [ -e b.txt ]
[ "$(pdftotext ab.pdf - | tr -d '\f' | grep -v '^$' | tr '\n' ' ')" = "first second " ]
"$TAGPRINT" print --help | grep -q 'DELETED'

# The command is in the manual page and the completion, --highlight's value with "=".
"$TAGPRINT" --man-page | grep -q 'tagprint text'
"$TAGPRINT" --man-page | grep -q 'highlight\\fR\[=\\fILANG'
"$TAGPRINT" --bash-completion | grep -q -- '--highlight'
"$TAGPRINT" text --help | grep -q -- '--highlight\[=LANG\]'
