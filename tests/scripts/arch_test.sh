#!/usr/bin/env bash
# arch_test.sh ARCH EXE: what the scripts make of the machine and of a Windows program of ARCH
# (x64 or x86), without starting Wine:
#   - a program's architecture is read from its header, and a file that is no program has none;
#   - PELMORA_NO_X86=1 makes the machine one that runs no 32-bit code, with that reason, and an
#     answer given by a calling script is taken as it is, not asked again;
#   - on such a machine scripts/wine refuses a 32-bit program at once, also one that a program of
#     Wine's is to start, with the reason and exit code 126, before it makes or touches any prefix.
set -uo pipefail
arch=$1 exe=$(realpath "$2")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/arch.sh"

source "$root/tests/support/checks.sh"

not_pe() { ! pelmora_pe_machine "$1" >/dev/null; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check "$exe is read as an $arch program" test "$(pelmora_pe_machine "$exe")" = "$arch"
check "a script is no Windows program" not_pe "${BASH_SOURCE[0]}"
printf 'MZ' >"$work/short.exe"
check "a file with only the first bytes of a program is none" not_pe "$work/short.exe"

probe() { (unset PELMORA_X86_RUNS PELMORA_X86_WHY && PELMORA_NO_X86=$1 && pelmora_probe_x86 && echo "$PELMORA_X86_RUNS|$PELMORA_X86_WHY"); }
check "PELMORA_NO_X86=1: no 32-bit programs, and it says why" test "$(probe 1)" = "no|PELMORA_NO_X86=1"
answer=$(probe "")
check "without the switch the machine is asked: yes, or no with a reason" \
    grep -Eqx 'yes\||no\|.+' <<<"$answer"
echo "this machine: $answer"
check "an answer given by a calling script is kept" \
    test "$(PELMORA_X86_RUNS=no PELMORA_X86_WHY=given && pelmora_probe_x86 && echo "$PELMORA_X86_RUNS|$PELMORA_X86_WHY")" = "no|given"

if [[ $arch == x86 ]]; then
    # The program named as a Linux path, as a Windows one on drive Z:, and as the argument of one of
    # Wine's own programs (as the 32-bit demo starts it).
    refused() {
        local prefix=$work/prefix rc
        PELMORA_WINEPREFIX=$prefix PELMORA_NO_X86=1 PELMORA_X86_RUNS='' \
            timeout 20 "$root/scripts/wine" "$@" >"$work/out" 2>&1
        rc=$?
        cat "$work/out"
        [[ $rc == 126 && ! -e $prefix ]] &&
            grep -qF "is a 32-bit program, and this machine does not run 32-bit programs (PELMORA_NO_X86=1)" "$work/out"
    }
    winpath="Z:${exe//\//\\}"
    check "scripts/wine refuses $exe at once: exit code 126, the reason, no prefix made" refused "$exe"
    check "the same for $winpath" refused "$winpath"
    check "the same for explorer /desktop=... $winpath" refused explorer /desktop=Pelmora,800x600 "$winpath"
fi

checks_done arch
