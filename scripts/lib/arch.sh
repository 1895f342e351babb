# shellcheck shell=bash
# Which Windows programs this machine can run; sourced by the scripts that start them.
#
# Machines of this kind differ: some run 32-bit x86 code and some do not at all (every i386 Linux
# program fails with "Exec format error"). Wine's 32-bit half, and so the 32-bit Pelmora.exe, runs
# only on the first kind. The machine is asked once, by running a 32-bit program, and the answer is
# handed to the programs started from here in the environment:
#
#   PELMORA_X86_RUNS   yes or no
#   PELMORA_X86_WHY    when no: why, in a few words
#
# PELMORA_NO_X86=1 makes a machine that runs 32-bit code behave as one that does not, so that both
# paths of the scripts can be tried on either kind.

# The 32-bit program that is tried: the i386 dynamic loader, run on its own. It comes with
# libc6-i386, a package of the machine's own architecture, which scripts/bootstrap installs.
PELMORA_X86_PROBE=/lib/ld-linux.so.2

# pelmora_probe_x86: sets and exports PELMORA_X86_RUNS and PELMORA_X86_WHY, unless a script that
# started this one has already asked.
pelmora_probe_x86() {
    if [[ ${PELMORA_X86_RUNS:-} == yes || ${PELMORA_X86_RUNS:-} == no ]]; then
        return 0
    fi
    local out
    if [[ ${PELMORA_NO_X86:-} == 1 ]]; then
        PELMORA_X86_RUNS=no
        PELMORA_X86_WHY="PELMORA_NO_X86=1"
    elif [[ ! -e $PELMORA_X86_PROBE ]]; then
        PELMORA_X86_RUNS=no
        PELMORA_X86_WHY="no 32-bit program to try: $PELMORA_X86_PROBE is missing"
    elif out=$("$PELMORA_X86_PROBE" --version 2>&1 </dev/null); then
        PELMORA_X86_RUNS=yes
        PELMORA_X86_WHY=""
    else
        PELMORA_X86_RUNS=no
        # bash says "cannot execute binary file: Exec format error"; keep the cause only.
        out=${out##*: }
        PELMORA_X86_WHY="$PELMORA_X86_PROBE: ${out:-does not run}"
    fi
    export PELMORA_X86_RUNS PELMORA_X86_WHY
}

# pelmora_x86_refusal: the one sentence every script prints when it leaves out 32-bit programs.
pelmora_x86_refusal() {
    echo "this machine does not run 32-bit programs ($PELMORA_X86_WHY)"
}

# pelmora_pe_header FILE: prints what Windows' loader reads of a program's or library's header, as
# four decimal numbers: the machine, the file's characteristics, the optional header's magic (267
# for 32-bit, 523 for 64-bit) and its DLL characteristics. Prints nothing and returns 1 when FILE
# is not a Windows program or library.
pelmora_pe_header() {
    local file=$1 pe
    [[ -f $file && -r $file && $(head -c 2 "$file" 2>/dev/null) == MZ ]] || return 1
    pe=$(od -An -tu4 -j60 -N4 "$file" 2>/dev/null | tr -d ' ')
    [[ $pe =~ ^[0-9]+$ && $(od -An -tx1 -j"$pe" -N4 "$file" 2>/dev/null | tr -d ' ') == 50450000 ]] || return 1
    # Little-endian fields, as od reads them on x86. DllCharacteristics sits at the same place in
    # the 32- and the 64-bit optional header.
    local u16 field values=()
    for field in 4 22 24 94; do
        u16=$(od -An -tu2 -j$((pe + field)) -N2 "$file" 2>/dev/null | tr -d ' ')
        [[ $u16 =~ ^[0-9]+$ ]] || return 1
        values+=("$u16")
    done
    echo "${values[*]}"
}

# pelmora_pe_machine FILE: prints x64 or x86 for a Windows program or library, nothing (and
# returns 1) when FILE is not one.
pelmora_pe_machine() {
    local header
    header=$(pelmora_pe_header "$1") || return 1
    case ${header%% *} in
    34404) echo x64 ;; # 0x8664
    332) echo x86 ;;   # 0x14c
    *) return 1 ;;
    esac
}
