# shellcheck shell=bash
# Pelmora's release packages from one built exe; sourced by scripts/package and by the package
# tests (which package the test builds' exes, stripped, instead of a release build).
#
#   pelmora_guide_text GUIDE.md OUT.txt
#       the Czech guide as plain text for Windows users: UTF-8 with a byte-order mark (Notepad
#       then never guesses the code page), CR LF line ends, the pictures' lines left out;
#   pelmora_packages EXE ARCH VERSION OUTDIR [ZIP|NOZIP]
#       ARCH x64 or x86: OUTDIR/Pelmora-VERSION-ARCH.zip (Pelmora.exe and Navod.txt) and
#       OUTDIR/Pelmora-VERSION-ARCH.msi (packaging/Pelmora.wxs, made with wixl).
# Both return non-zero with a message on stderr when something fails.

_pelmora_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

pelmora_guide_text() {
    local md=$1 out=$2
    {
        printf '\xEF\xBB\xBF'
        grep -v '^!\[' "$md" | sed 's/$/\r/'
    } >"$out"
}

pelmora_packages() {
    local exe=$1 arch=$2 version=$3 outdir=$4 what=${5:-ZIP}
    case $arch in
    x64 | x86) ;;
    *)
        echo "pelmora_packages: unknown architecture $arch" >&2
        return 1
        ;;
    esac
    local name=Pelmora-$version-$arch
    local stage
    stage=$(mktemp -d) || return 1
    if ! { mkdir -p "$outdir" && cp "$exe" "$stage/Pelmora.exe" &&
        pelmora_guide_text "$_pelmora_root/docs/navod.md" "$stage/Navod.txt"; }; then
        rm -rf "$stage"
        return 1
    fi
    # Fixed times in the zip, so that the same files give the same archive.
    touch -d '2000-01-01 00:00:00 UTC' "$stage/Pelmora.exe" "$stage/Navod.txt"
    local rc=0
    if [[ $what == ZIP ]]; then
        rm -f "$outdir/$name.zip"
        (cd "$stage" && zip -q -X -9 "$outdir/$name.zip" Pelmora.exe Navod.txt) || rc=1
    fi
    # wixl takes sources relative to the folder it runs in, and leaves a temporary file beside its
    # output: it runs in the staging folder.
    rm -f "$outdir/$name.msi"
    if ((rc == 0)) && ! (cd "$stage" && wixl -a "$arch" -D Arch="$arch" -D Version="$version" \
        -D ExeSource=Pelmora.exe -D GuideSource=Navod.txt \
        -o "$stage/$name.msi" "$_pelmora_root/packaging/Pelmora.wxs" >"$stage/wixl.log" 2>&1); then
        echo "pelmora_packages: wixl failed for $name:" >&2
        cat "$stage/wixl.log" >&2
        rc=1
    fi
    ((rc == 0)) && { mv "$stage/$name.msi" "$outdir/$name.msi" || rc=1; }
    rm -rf "$stage"
    return $rc
}
