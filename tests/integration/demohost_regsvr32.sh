#!/usr/bin/env bash
# The stand-in host registered and unregistered with Wine's regsvr32, as scripts/demo does it:
# its ProgID and classes appear machine-wide, and disappear again.
# Usage: demohost_regsvr32.sh <path of VeskDemoHost.dll> <32|64>
# The registry view is the server's: in a WoW64 prefix, as on 64-bit Windows, a 32-bit server is
# registered under Wow6432Node. It is read with the `reg` of the server's architecture (Wine's
# 64-bit `reg` does not look into the 32-bit view when told /reg:32), in that view.
set -uo pipefail
dll=$1
view=/reg:${2:-64}
reg=reg
[[ ${2:-64} == 32 ]] && reg='C:\windows\syswow64\reg.exe'
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine=$root/scripts/wine
out=$(mktemp)
trap 'rm -f "$out"' EXIT

progid='HKLM\Software\Classes\VeskUcetnictvi.VeskBusinessZavazekPohledavka\CLSID'
session='HKLM\Software\Classes\CLSID\{2CD4C651-D900-483D-AAB4-1BA47A0D7B4B}\InprocServer32'
business_clsid='{E970B8CB-58F6-4396-A332-70ADD09E2B3B}'

# Wine's programs write to files here: the services that the first of them starts would keep a pipe open.
query() { "$wine" "$reg" query "$1" "$view" >"$out" 2>&1 </dev/null; }

fail() {
    echo "FAILED: $*"
    cat "$out"
    exit 1
}

"$wine" regsvr32 /s "$dll" </dev/null >"$out" 2>&1 || fail "regsvr32 /s $dll"
query "$progid" || fail "no ProgID after registering"
grep -qi "$business_clsid" "$out" || fail "the ProgID names another class"
query "$session" || fail "no session class after registering"
grep -qi 'VeskDemoHost.dll' "$out" || fail "the session class names another server"

"$wine" regsvr32 /u /s "$dll" </dev/null >"$out" 2>&1 || fail "regsvr32 /u /s $dll"
query "$progid" && fail "the ProgID is still there after unregistering"
query "$session" && fail "the session class is still there after unregistering"

# The prefix is left as other tests expect it: without the host's classes.
echo "registered and unregistered: $dll"
