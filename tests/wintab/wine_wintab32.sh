#!/usr/bin/env bash
# Runs the Wintab tests' program under Wine with the wintab32.dll that MARLIN_WINTAB32 asks for:
# "n" the stand-in beside the program, "d" none at all. Wine would otherwise load its own
# wintab32.dll first. The test run's own DLL overrides are kept.
#   wine_wintab32.sh <wine> <program> [arguments...]
set -eu
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}wintab32=${MARLIN_WINTAB32:-n}"
exec "$@"
