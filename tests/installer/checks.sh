# The checks the installer's test scripts make, sourced by them: each prints "ok: <what>" or
# "FAILED: <what>" and counts the failures in $failures.
failures=0
check() {  # check <what> <command...>: the command must succeed
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
absent() {  # absent <what> <command...>: the command must fail
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then
    echo "FAILED: $what"
    failures=$((failures + 1))
  else
    echo "ok: $what"
  fi
}
