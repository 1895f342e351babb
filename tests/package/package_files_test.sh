#!/usr/bin/env bash
# package_files_test.sh EXE STRIP ARCH VERSION NEXT_VERSION OUTDIR
# Makes the release packages of one architecture from a test build's exe, stripped, as
# scripts/package makes them from a release build, and checks what they hold. It leaves in OUTDIR
# the packaged exe (stage/Pelmora.exe), the MSI, the MSI of the next version (next/) and the same
# version built again (same/) for the installation test.
set -uo pipefail
exe=$1 strip=$2 arch=$3 version=$4 next=$5 out=$6
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/package.sh"

source "$root/tests/support/checks.sh"

rm -rf "$out"
mkdir -p "$out/stage" "$out/next" "$out/same" "$out/unzipped"
"$strip" -o "$out/stage/Pelmora.exe" "$exe" || exit 1
pelmora_packages "$out/stage/Pelmora.exe" "$arch" "$version" "$out" || exit 1
pelmora_packages "$out/stage/Pelmora.exe" "$arch" "$next" "$out/next" NOZIP || exit 1
# The same version built again: another product code, as every build has.
pelmora_packages "$out/stage/Pelmora.exe" "$arch" "$version" "$out/same" NOZIP || exit 1
zip=$out/Pelmora-$version-$arch.zip
msi=$out/Pelmora-$version-$arch.msi
check "the zip and the MSI are written" test -s "$zip" -a -s "$msi"
check "the next version has an MSI only" test -s "$out/next/Pelmora-$next-$arch.msi" -a ! -e "$out/next/Pelmora-$next-$arch.zip"

# The zip: exactly the exe and the guide, at its top.
check "the zip holds Pelmora.exe and Navod.txt, nothing else" \
    test "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "Navod.txt Pelmora.exe "
unzip -q -o "$zip" -d "$out/unzipped" || exit 1
check "the zip's exe is the packaged exe" cmp -s "$out/unzipped/Pelmora.exe" "$out/stage/Pelmora.exe"
case $arch in
x64) format=pei-x86-64 ;;
x86) format=pei-i386 ;;
esac
check "the zip's exe is a $arch program" \
    grep -q "file format $format" <(x86_64-w64-mingw32-objdump -f "$out/unzipped/Pelmora.exe")
check "the exe is stripped" \
    test "$(x86_64-w64-mingw32-objdump -h "$out/unzipped/Pelmora.exe" | grep -c '\.debug_')" = 0
guide=$out/unzipped/Navod.txt
check "the guide starts with a byte-order mark" test "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')" = efbbbf
check "every line of the guide ends in CR LF" test "$(grep -vc $'\r$' "$guide")" = 0
check "the guide is the whole navod.md without its pictures" \
    cmp -s <(tail -c +4 "$guide" | tr -d '\r') <(grep -v '^!\[' "$root/docs/navod.md")
check "the guide shows no picture markup" test "$(grep -c '!\[' "$guide")" = 0

# The MSI, as msiexec will read it.
tables() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
case $arch in
x64) platform=x64 ;;
x86) platform=Intel ;;
esac
suminfo=$(msiinfo suminfo "$msi")
check "the MSI is for $arch" grep -q "^Template: $platform;" <<<"$suminfo"
check "the MSI's product is Czech" grep -qx "ProductLanguage	1029" <(tables Property)
# Word count (shown as Source): 2 compressed, 8 no elevation needed, so no administrator rights.
check "the MSI asks for no administrator rights" grep -qx "Source: 10 (a)" <<<"$suminfo"
check "the MSI's product version is $version" grep -qx "ProductVersion	$version" <(tables Property)
check "the MSI installs Pelmora.exe and Navod.txt, nothing else" \
    test "$(tables File | cut -f3 | sort | tr '\n' ' ')" = "Navod.txt Pelmora.exe "
check "the MSI installs into LocalAppDataFolder\\Programs\\Pelmora" \
    test "$(tables Directory | sort | tr '\n' '|')" = "INSTALLDIR	UserProgramsFolder	Pelmora|LocalAppDataFolder	TARGETDIR	.|ProgramMenuFolder	TARGETDIR	.|TARGETDIR		SourceDir|UserProgramsFolder	LocalAppDataFolder	Programs|"
check "the MSI sets no ALLUSERS (a per-user installation)" test "$(tables Property | grep -c '^ALLUSERS')" = 0
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
check "a package built again has a product code of its own" \
    test "$(product_code "$msi")" != "$(product_code "$out/same/Pelmora-$version-$arch.msi")"
# A RemoveFile row with a file name would remove files the program wrote (Pelmora.ini, *.DAT).
check "the MSI removes no files by name, only its own empty folder" \
    test "$(tables RemoveFile | cut -f3,4 | tr '\n' '|')" = "	INSTALLDIR|"

checks_done package_files
