#!/usr/bin/env bash
# Runs the dialog benchmark under Wine and Xvfb: a generated dialog on a tree
# of STORAGES pages of ITEMS items and a list of ROWS rows.
#
#   bench/dialog/run.sh [STORAGES ITEMS ROWS]      default: 20 40 2000
#
# Builds the Windows tree first when needed.
exec "$(dirname "$0")/../../tools/bench-run" dialog_bench bench/dialog/dialog_bench.exe "$@"
