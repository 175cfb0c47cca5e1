#!/usr/bin/env bash
# Checks that Windows 7 SP1 starts a Windows program: its header asks for no later Windows, and it
# imports only functions on a list of those it is known to use, each of which Windows 7's DLLs
# export. A function that is not on the list fails the check until someone has made sure Windows 7
# has it, or has the program look it up as it runs, and added it to the list.
#   windows7_imports_test.sh OBJDUMP PROGRAM LIST
set -euo pipefail
. "$(dirname "$0")/../support/fail.sh"

objdump=$1
program=$2
list=$3
windows7=601

headers=$("$objdump" -p "$program") || fail "$objdump cannot read $program"

echo "the header asks for no Windows later than 7"
for field in OSystem Subsystem; do
    major=$(sed -n "s/^Major${field}Version[[:space:]]*\([0-9]*\)$/\1/p" <<<"$headers")
    minor=$(sed -n "s/^Minor${field}Version[[:space:]]*\([0-9]*\)$/\1/p" <<<"$headers")
    [ -n "$major" ] && [ -n "$minor" ] || fail "no ${field} version in the header of $program"
    ((major * 100 + minor <= windows7)) || fail "$program asks for Windows $major.$minor ($field)"
done

echo "every imported function is one the list allows"
# One "dll function" a line, the DLL's name in lower case, from the import tables only.
imports=$(awk '
    /^The Import Tables/ { inimports = 1; next }
    /^[^[:space:]]/ { inimports = 0; dll = "" }
    inimports && /DLL Name:/ { dll = tolower($3); next }
    inimports && dll != "" && /^\t[0-9a-f]+\t/ { print dll, $NF }
' <<<"$headers")
[ -n "$imports" ] || fail "no imports found in $program"

declare -A allowed
while read -r dll function; do
    [ -z "$dll" ] || [ "${dll:0:1}" = "#" ] || allowed["$dll $function"]=1
done <"$list"

unlisted=()
while read -r import; do
    [ -n "${allowed[$import]:-}" ] || unlisted+=("$import")
done <<<"$imports"
((${#unlisted[@]} == 0)) ||
    fail "$program imports what is not on $list: ${unlisted[*]}"
echo "$(wc -l <<<"$imports") imports, all on the list"
