# Runs a command as a user whom file permissions bind. The superuser is not bound by them, so
# under root (as in CI) the command runs as "nobody", with HOME in the current directory.
#   as_user COMMAND [ARG...]
#   can_run_as_user: whether that user can run the tool at all (its build tree may be private)
as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$PWD" "$@"
  else
    "$@"
  fi
}
can_run_as_user() {
  as_user test -x "$TAGPRINT"
}
