# Virtual printers for the command-line tests, appended to the private printers.ini.
#   virtual_printer NAME RESOLUTION PAPER_WIDTH_MM PAPER_HEIGHT_MM MARGIN_MM [KEY=VALUE...]
# The margin is the same on every side; output goes to out/<document name>.pdf unless an
# Output=... is given.
virtual_printer() {
  local name="$1" resolution="$2" width="$3" height="$4" margin="$5"
  shift 5
  local output="Output=out/%n.pdf"
  for extra in "$@"; do
    case "$extra" in Output=*) output="$extra" ;; esac
  done
  {
    printf '[%s]\nResolution=%s\nPaperWidth=%s\nPaperHeight=%s\n' "$name" "$resolution" "$width" "$height"
    printf 'MarginLeft=%s\nMarginTop=%s\nMarginRight=%s\nMarginBottom=%s\n' "$margin" "$margin" "$margin" "$margin"
    printf '%s\n' "$output"
    for extra in "$@"; do
      case "$extra" in Output=*) ;; *) printf '%s\n' "$extra" ;; esac
    done
  } >> "$TAGPRINT_PRINTERS"
}
