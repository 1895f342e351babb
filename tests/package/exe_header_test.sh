#!/usr/bin/env bash
# exe_header_test.sh ARCH EXE...
# Reads the flags that Windows' loader takes from each exe's header back from the file itself, and
# checks them for an exe of ARCH (x64 or x86):
#   - it is a program of ARCH;
#   - dynamic base (address space layout randomisation), with its relocations kept, without which
#     the loader cannot move it;
#   - NX compatible (data execution prevention);
#   - large address aware: a 32-bit exe then has 4 GB of address space under 64-bit Windows
#     instead of 2 GB; a 64-bit one without it would be held below 2 GB;
#   - x64 only: high-entropy virtual addresses (randomisation over the 64-bit space).
set -uo pipefail
arch=$1
shift

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/arch.sh"
source "$root/tests/support/checks.sh"
set_in() { (($1 & $2)); }  # set_in VALUE FLAG
clear_in() { ! set_in "$@"; }

for exe in "$@"; do
    if ! header=$(pelmora_pe_header "$exe"); then
        check "$exe is a Windows program" false
        continue
    fi
    read -r machine characteristics magic dll <<<"$header"
    printf '%s: machine 0x%04x, characteristics 0x%04x, optional header 0x%03x, dll characteristics 0x%04x\n' \
        "$exe" "$machine" "$characteristics" "$magic" "$dll"
    case $arch in
    x64) check "$exe is a 64-bit program" test "$machine $magic" = "$((0x8664)) $((0x20b))" ;;
    x86) check "$exe is a 32-bit program" test "$machine $magic" = "$((0x14c)) $((0x10b))" ;;
    *)
        echo "unknown architecture $arch"
        exit 2
        ;;
    esac
    check "$exe: dynamic base" set_in "$dll" 0x0040
    check "$exe: its relocations are kept" clear_in "$characteristics" 0x0001
    check "$exe: NX compatible" set_in "$dll" 0x0100
    check "$exe: large address aware" set_in "$characteristics" 0x0020
    if [[ $arch == x64 ]]; then
        check "$exe: high-entropy virtual addresses" set_in "$dll" 0x0020
    fi
done

checks_done exe_header
