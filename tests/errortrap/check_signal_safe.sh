#!/usr/bin/env bash
# The fatal-signal handler calls only what a signal handler may call: every function its object
# file needs from elsewhere is on the list below (system calls that POSIX lists as safe in a
# signal handler, backtrace once its unwinder is loaded, the page directories' lock release, the
# string functions compilers call for plain loops (they touch only the memory they are given), and
# what the compilers and sanitizers put in by themselves).
#   check_signal_safe.sh OBJECT...   (the objects of the error trap; the handler's is picked out)
set -euo pipefail
object=""
for o in "$@"; do
  case "$o" in */fatal_handler.cpp.o) object="$o" ;; esac
done
[ -n "$object" ] || { echo "no object file of fatal_handler.cpp among: $*" >&2; exit 1; }

allowed='^(write|read|open|open64|close|_exit|execve|syscall|waitpid|access|getpid|sigemptyset|sigprocmask|clock_gettime|backtrace|__errno_location|environ|memset|memcpy|memmove|strlen|__stack_chk_fail|_ZN2tp25ReleasePageDirectoryLocksEv|__asan_.*|__ubsan_.*|__sanitizer_.*|__sancov_.*|_GLOBAL_OFFSET_TABLE_|__gxx_personality_v0|_Unwind_Resume)$'
bad=$(nm -u --format=posix "$object" | awk '{print $1}' | sed 's/@.*//' | grep -Ev "$allowed" || true)
if [ -n "$bad" ]; then
  echo "the fatal-signal handler calls what a signal handler may not:" >&2
  echo "$bad" | c++filt >&2
  exit 1
fi
echo "fatal_handler.cpp.o: $(nm -u "$object" | wc -l) outside symbols, all safe in a signal handler"
