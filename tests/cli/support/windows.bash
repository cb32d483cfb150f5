# Windows on the virtual display, found and typed into as a person would (see preview_x11.py).
# A window's program writes its stderr to shown-err.txt, shown when something does not appear.
x11="$TESTS/preview_x11.py"

# Waits for the window TITLE and prints its id: window TITLE
window() {
  local found
  found=$(python3 "$x11" find "$1" 60) || { echo "no window \"$1\"" >&2; cat shown-err.txt >&2; return 1; }
  echo "${found%% *}"
}

# Types KEYs into window ID until the window TITLE shows (a busy display may drop the first
# keys) and prints its id: keys_until TITLE ID KEY...
keys_until() {
  local title="$1" id="$2" found=""
  shift 2
  for _ in 1 2 3; do
    python3 "$x11" keys "$id" "$@"
    if found=$(python3 "$x11" find "$title" 10); then echo "${found%% *}"; return 0; fi
  done
  echo "no window \"$title\"" >&2
  cat shown-err.txt >&2
  return 1
}

# Waits until no window has the title TITLE: gone TITLE
gone() {
  for _ in $(seq 50); do python3 "$x11" find "$1" > /dev/null || return 0; sleep 0.1; done
  echo "\"$1\" did not close"
  return 1
}
