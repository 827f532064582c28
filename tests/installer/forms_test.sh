#!/usr/bin/env bash
# The form documents the installer ships, as RTF readers other than the Word host see them: unrtf
# converts each to text without a complaint, and the text has the form's title, the fields the
# wizard fills in and the signing instructions. unrtf forgives a lot, so the file's own shape is
# checked too: plain ASCII, one outer group with balanced braces, each bookmark started and ended
# once.
#   forms_test.sh <forms folder>
set -uo pipefail

FORMS=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

source "$(dirname "$0")/checks.sh"

if ! command -v unrtf >/dev/null; then
  echo "FAILED: unrtf is not installed (Debian package unrtf)"
  exit 1
fi

# Whether an RTF file's braces balance: escaped characters (\{ \} \\) are not braces, the outer
# group closes at the last brace, and only line breaks follow it.
balanced() {
  LC_ALL=C awk 'BEGIN { RS = "\001"; depth = 0; ok = 1 }
    {
      n = length($0)
      for (i = 1; i <= n; i++) {
        c = substr($0, i, 1)
        if (closed && c != "\n" && c != "\r") ok = 0
        if (c == "\\") { i++; continue }
        if (c == "{") depth++
        if (c == "}") { depth--; if (depth < 0) ok = 0; if (depth == 0) closed = 1 }
      }
    }
    END { exit !(ok && closed && depth == 0) }' "$1"
}

# Bytes outside printable ASCII, tabs and line breaks.
ascii() { ! LC_ALL=C grep -q $'[^\t\r -~]' "$1"; }

# Each form with what it asks the user to do.
for entry in "Lumeda Fax Form|Fax this whole page" "Lumeda Scanner Form|Scan the space"; do
  name=${entry%%|*}
  form="$FORMS/$name.doc"
  check "$name: starts as RTF" sh -c "head -c 6 '$form' | grep -qF '{\\rtf1'"
  check "$name: plain ASCII" ascii "$form"
  check "$name: braces balance" balanced "$form"
  for bookmark in LUMEDA_NAME LUMEDA_EMAIL LUMEDA_ENCODEDSTRING; do
    check "$name: $bookmark starts once" \
      test "$(grep -oF "{\\*\\bkmkstart $bookmark}" "$form" | wc -l)" -eq 1
    check "$name: $bookmark ends once" \
      test "$(grep -oF "{\\*\\bkmkend $bookmark}" "$form" | wc -l)" -eq 1
  done

  unrtf --text "$form" >"$WORK/text" 2>"$WORK/errors"
  check "$name: unrtf ends with 0" test $? -eq 0
  check "$name: unrtf reports nothing" test ! -s "$WORK/errors"
  [ -s "$WORK/errors" ] && head -5 "$WORK/errors"
  for wanted in "${name/Lumeda /Lumeda Signature }" "Name:" "E-Mail:" "Reference" \
    "Sign between the two lines" "${entry#*|}"; do
    check "$name: the text has \"$wanted\"" grep -qF "$wanted" "$WORK/text"
  done
  check "$name: no bookmark name in the text" sh -c "! grep -q LUMEDA_ '$WORK/text'"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
