#!/usr/bin/env python3
"""Writes canonical_table.inc: the canonical decompositions and combining classes of the scripts
whose older code pages store a letter as its base and marks (Latin and Vietnamese, Greek,
Cyrillic, Hebrew, Arabic, Thai), from Python's own Unicode database.

    python3 verse_store/make_canonical_table.py > verse_store/canonical_table.inc
"""
import unicodedata

# Polytonic Greek (U+1F00 on) is left out: no older code page holds its letters in any form.
SCRIPTS = [(0x00C0, 0x024F), (0x0370, 0x03FF), (0x0400, 0x04FF), (0x0590, 0x05FF),
           (0x0600, 0x06FF), (0x0E00, 0x0E7F), (0x1E00, 0x1EFF), (0xFB1D, 0xFB4F)]
MARKS = [(0x0300, 0x036F), (0x0483, 0x0489), (0x0591, 0x05C7), (0x0610, 0x06ED),
         (0x0E30, 0x0E4E)]


def main():
    print(f"// Made by make_canonical_table.py from Unicode {unicodedata.unidata_version}: "
          "do not edit.")
    print("// {character, first, second}: the character's canonical decomposition, second 0 when "
          "it has one part.")
    print("constexpr Decomposition decompositions[] = {")
    for first, last in SCRIPTS:
        for c in range(first, last + 1):
            d = unicodedata.decomposition(chr(c))
            if d and not d.startswith("<"):
                parts = [int(x, 16) for x in d.split()] + [0]
                print(f"    {{0x{c:04X}, 0x{parts[0]:04X}, 0x{parts[1]:04X}}},")
    print("};")
    print("// {first, last, class}: runs of marks of one canonical combining class.")
    print("constexpr CombiningRun combiningruns[] = {")
    runs = []
    for first, last in MARKS:
        for c in range(first, last + 1):
            k = unicodedata.combining(chr(c))
            if not k:
                continue
            if runs and runs[-1][1] == c - 1 and runs[-1][2] == k:
                runs[-1][1] = c
            else:
                runs.append([c, c, k])
    for first, last, k in runs:
        print(f"    {{0x{first:04X}, 0x{last:04X}, {k}}},")
    print("};")


main()
