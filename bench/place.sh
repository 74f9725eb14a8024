#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Makes a copy of OBJECT whose SYMBOL starts OFFSET bytes past a 64-byte
# boundary wherever a linker puts it, renamed NAME, so that
# the benchmark can time the same machine code at each offset of a fetch
# block side by side. The copy's .text is relinked behind a 64-aligned pad
# of OFFSET bytes; its own alignment is lowered to 16, as a build that
# aligns functions to 16 would leave it, so that the pad alone decides the
# offset. The copy is checked before it is kept.
# usage: place.sh OUTPUT OBJECT SYMBOL NAME OFFSET OBJCOPY CXX [FLAGS...]
set -eu
output=$1 object=$2 symbol=$3 name=$4 offset=$5 objcopy=$6
shift 6
case $offset in 0 | 16 | 32 | 48) ;; *) echo "place.sh: offset $offset is not 0, 16, 32 or 48" >&2; exit 1 ;; esac
work=$output.parts
mkdir -p "$work"
printf '.section .text,"ax",@progbits\n.p2align 6\n.fill %d,1,0xcc\n.section .note.GNU-stack,"",@progbits\n' \
  "$offset" > "$work/pad.s"
"$@" -c "$work/pad.s" -o "$work/pad.o"
# SYMBOL may be a local one (an entry of the i386 object): the copy makes
# NAME its one global definition, the PC thunks apart, so that the copies
# stand side by side in one program.
"$objcopy" --set-section-alignment .text=16 --redefine-sym "$symbol=$name" --globalize-symbol="$name" \
  "$object" "$work/renamed.o"
{ echo "$name"; readelf -sW "$work/renamed.o" | awk '$8 ~ /^__x86\.get_pc_thunk\./ {print $8}'; } > "$work/globals.txt"
"$objcopy" --keep-global-symbols="$work/globals.txt" "$work/renamed.o" "$work/code.o"
"$@" -r -nostdlib "$work/pad.o" "$work/code.o" -o "$output"

# The symbol must sit at OFFSET in a 64-aligned .text (past a whole number
# of 64-byte blocks, where it is not the object's first code).
line=$(readelf -sW "$output" | awk -v n="$name" '$8 == n')
value=$(printf '%s\n' "$line" | awk '{print $2}')
[ -n "$value" ] || { echo "place.sh: no $name in $output" >&2; exit 1; }
[ $((0x$value % 64)) = "$offset" ] || { echo "place.sh: $name at 0x$value, not $offset past a 64-byte boundary" >&2; exit 1; }
[ "$(readelf -SW "$output" | grep -E '\] \.text ' | awk '{print $NF}')" = 64 ] ||
  { echo "place.sh: .text of $output is not 64-aligned" >&2; exit 1; }
