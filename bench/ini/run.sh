#!/usr/bin/env bash
# Runs the settings-file benchmark under Wine: TavexWriteINIFile and
# TavexReadINIFile against WritePrivateProfileStringA and
# GetPrivateProfileStringA, key by key, on trees of about N items.
#
#   bench/ini/run.sh [N...]      default: 1000 10000
#
# Builds the Windows tree first when needed. 10000 items take about a
# minute on the system's side.
exec "$(dirname "$0")/../../tools/bench-run" ini_bench bench/ini/ini_bench.exe "$@"
