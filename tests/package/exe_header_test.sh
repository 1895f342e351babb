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

failures=0
check() {  # check DESCRIPTION CONDITION: one check; a failure is reported and counted
    if (($2)); then
        echo "ok: $1"
    else
        echo "FAILED: $1"
        failures=$((failures + 1))
    fi
}

u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }  # little-endian, as od reads on x86
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }

for exe in "$@"; do
    if [[ ! -s $exe || $(head -c 2 "$exe") != MZ ]]; then
        echo "FAILED: $exe is not a Windows program"
        failures=$((failures + 1))
        continue
    fi
    pe=$(u32 "$exe" 60)
    if [[ $(od -An -tx1 -j"$pe" -N4 "$exe" | tr -d ' ') != 50450000 ]]; then
        echo "FAILED: $exe has no PE header"
        failures=$((failures + 1))
        continue
    fi
    machine=$(u16 "$exe" $((pe + 4)))
    characteristics=$(u16 "$exe" $((pe + 22)))
    magic=$(u16 "$exe" $((pe + 24)))
    # DllCharacteristics sits at the same place in the 32- and the 64-bit optional header.
    dll=$(u16 "$exe" $((pe + 24 + 70)))
    printf '%s: machine 0x%04x, characteristics 0x%04x, optional header 0x%03x, dll characteristics 0x%04x\n' \
        "$exe" "$machine" "$characteristics" "$magic" "$dll"
    case $arch in
    x64) check "$exe is a 64-bit program" "machine == 0x8664 && magic == 0x20b" ;;
    x86) check "$exe is a 32-bit program" "machine == 0x14c && magic == 0x10b" ;;
    *)
        echo "unknown architecture $arch"
        exit 2
        ;;
    esac
    check "$exe: dynamic base" "dll & 0x0040"
    check "$exe: its relocations are kept" "!(characteristics & 0x0001)"
    check "$exe: NX compatible" "dll & 0x0100"
    check "$exe: large address aware" "characteristics & 0x0020"
    if [[ $arch == x64 ]]; then
        check "$exe: high-entropy virtual addresses" "dll & 0x0020"
    fi
done

echo "exe_header: $failures failed"
((failures == 0))
