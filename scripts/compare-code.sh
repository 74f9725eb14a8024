#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Checks that a change of the source's layout (code moved between files or
# functions, renamed, reordered) kept the machine code: builds the
# delivered objects of BASE and of the working tree for each preset and
# compares them function by function. The tests would catch a changed
# result, not an instruction more or fewer, which is what such a change
# must not bring either.
#
# usage: sh scripts/compare-code.sh [--rename OLD=NEW]... BASE [PRESET...]
#   BASE             a git revision, checked out in a temporary worktree
#   PRESET           default: the eleven presets scripts/test.sh builds
#   --rename OLD=NEW BASE's symbol OLD is the tree's NEW (a renamed local
#                    function, its clones OLD.cold, OLD.isra.0... with it):
#                    compared under one name, and references to it in
#                    relocations and jump targets mapped too
#   --tree DIR       compare BASE with the source tree DIR instead of the
#                    working tree (a scratch copy, to test this script)
# Exit status: 0 every object the same, 1 some differ, 2 a build failed.
#
# Each object's functions are its FUNC and IFUNC symbols (readelf), and a
# function's code is its disassembly with addresses stripped: a jump within
# it is written as an offset from its start, one elsewhere as function and
# offset, and each relocation is kept with its type and what it refers to,
# a place in the code again as function and offset and a merged constant
# as its bytes. So neither the order of the functions in the object nor
# the compiler's numbering of its labels and constants counts. Padding
# inside a function counts too: it stays the same where a function is
# aligned at least as strictly as the labels in it, as GCC aligns them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
tab=$(printf '\t')

usage() {
  if [ "${1:-2}" = 0 ]; then sed -n 's/^# \{0,1\}//; 10,19p' "$here/compare-code.sh"
  else sed -n 's/^# \{0,1\}//; 10,19p' "$here/compare-code.sh" >&2; fi
  exit "${1:-2}"
}

renames="" tree="" base=""  presets=""
while [ $# -gt 0 ]; do
  case $1 in
    --rename) [ $# -ge 2 ] || usage
      case $2 in ?*=?*) renames="$renames $2" ;; *) usage ;; esac
      shift 2 ;;
    --rename=?*=?*) renames="$renames ${1#--rename=}"; shift ;;
    --tree) [ $# -ge 2 ] || usage; tree=$2; shift 2 ;;
    --tree=?*) tree=${1#--tree=}; shift ;;
    -h | --help) usage 0 ;;
    -*) usage ;;
    *) if [ -z "$base" ]; then base=$1; else presets="$presets $1"; fi; shift ;;
  esac
done
[ -n "$base" ] || usage
[ -n "$presets" ] || presets="i686 x86_64 portable aarch64 s390x ppc64el mips64el riscv64 armhf armel mipsel"
commit=$(git -C "$repo" rev-parse --verify --quiet "$base^{commit}") ||
  { echo "not a revision: $base" >&2; exit 2; }
if [ -n "$tree" ]; then
  tree=$(cd "$tree" && pwd)
else
  tree=$repo
fi
jobs=$(nproc)
started=$(date +%s)

# BASE's tree lies outside the repository, and goes with the script's
# temporary files whatever ends it; a build still running in the background
# is waited for first, so that nothing writes into what is removed.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/compare-code.XXXXXX")
worktree="" pending=""
cleanup() {
  status=$?
  trap - EXIT HUP INT TERM
  [ -z "$pending" ] || wait "$pending" 2>/dev/null || true
  if [ -n "$worktree" ]; then
    git -C "$repo" worktree remove --force "$worktree" >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 2' HUP INT TERM
git -C "$repo" worktree add --detach "$tmp/base" "$commit" > "$tmp/worktree.log" 2>&1 ||
  { cat "$tmp/worktree.log" >&2; exit 2; }
worktree=$tmp/base
short=$(git -C "$repo" rev-parse --short "$commit")

# The working tree's builds stay in build/compare/, where the next run
# rebuilds only what changed; the normal build/PRESET is never touched. A
# scratch tree's go with the temporary files.
tree_build() {
  if [ "$tree" = "$repo" ]; then echo "$repo/build/compare/$1"; else echo "$tmp/tree/$1"; fi
}

# build SOURCE DIR PRESET LOG: the preset's delivered objects alone, from
# SOURCE's own presets, into DIR; lists them in DIR/compare-objects. (Its
# steps are chained: a function called in a condition runs without set -e.)
build() {
  # A build directory configured from another source tree is refused by
  # CMake: started afresh.
  if [ -f "$2/CMakeCache.txt" ] &&
     ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$1" "$2/CMakeCache.txt"; then
    rm -rf "$2"
  fi
  cmake -S "$1" -B "$2" --preset "$3" -DBUILD_TESTING=OFF -DDIVDC3_CDIV=OFF > "$4" 2>&1 &&
  cmake --build "$2" --target help > "$2/compare-targets" 2>> "$4" &&
  # The deliverables of CMakeLists.txt's divdc3_deliver: NAME_o, STEM.o.
  targets="" && : > "$2/compare-objects" &&
  for pair in divdc3_o:divdc3 divdc3_plain_o:divdc3-plain divdc3_plain_sse2_o:divdc3-plain-sse2; do
    if grep -q -E "^(\.\.\. )?${pair%%:*}(:| |\$)" "$2/compare-targets"; then
      targets="$targets ${pair%%:*}"
      echo "${pair#*:}.o" >> "$2/compare-objects"
    fi
  done &&
  [ -n "$targets" ] &&
  cmake --build "$2" -j "$jobs" --target $targets >> "$4" 2>&1
}

# The normalised code of one object: DIR/index lists each function's name
# and the file in DIR holding its code. Reads the sections, symbols and
# relocations (readelf, which reads any ELF target's), the bytes of the
# merged constants (od) and the disassembly (the target's objdump). The
# relocations are readelf's rather than objdump -r's: it names each one's
# symbol by its index (RISC-V's many .L0 labels share a name) and gives
# MIPS64's three types in one entry.
cat > "$tmp/normalise.awk" <<'EOF'
function hex(s,   n, i, c) {
  s = tolower(s); sub(/^0x/, "", s); n = 0
  for (i = 1; i <= length(s); i++) {
    c = index("0123456789abcdef", substr(s, i, 1))
    if (c == 0) break
    n = n * 16 + c - 1
  }
  return n
}
# (awk's %x stops at 32 bits)
function hx(n,   s, d) {
  if (n < 0) return "-" hx(-n)
  s = ""
  do { d = n % 16; s = substr("0123456789abcdef", d + 1, 1) s; n = (n - d) / 16 } while (n > 0)
  return "0x" s
}
function off(n) { return n == 0 ? "" : n < 0 ? "-" hx(-n) : "+" hx(n) }
function number(s,   neg, n) {
  neg = sub(/^-/, "", s)
  n = (s ~ /^0x/) ? hex(s) : s + 0
  return neg ? -n : n
}
# The function that holds address A of section SEC: F if it does (an alias
# holds the same code), else the innermost, else none.
function holder(sec, a, f,   g, best) {
  if (f && fsec[f] == sec && fstart[f] <= a && a < fend[f]) return f
  best = 0
  for (g = 1; g <= nf; g++)
    if (fsec[g] == sec && fstart[g] <= a && a < fend[g] &&
        (!best || fstart[g] > fstart[best] || (fstart[g] == fstart[best] && fname[g] < fname[best])))
      best = g
  return best
}
# Address A of section SEC as the code of function F sees it: within F an
# offset from its start, in other code a function and offset, in merged
# constants their contents, elsewhere the section and offset.
function place(sec, a, f,   g, s, p, es, b) {
  if (sflags[sec] ~ /X/) {
    g = holder(sec, a, f)
    if (g && g == f) return "." off(a - fstart[f])
    if (g) return fname[g] off(a - fstart[g])
    return sname[sec] off(a)
  }
  if (sflags[sec] ~ /M/ && (sec, 0) in byte) {
    if (sflags[sec] ~ /S/) {
      s = "\""
      for (p = a; (sec, p) in byte && byte[sec, p] != "00"; p++)
        s = s ((byte[sec, p] in char) ? char[byte[sec, p]] : "\\x" byte[sec, p])
      return s "\""
    }
    es = sentsize[sec]; if (es < 1) es = 1
    b = a - a % es; s = "="
    for (p = b; p < b + es; p++) s = s byte[sec, p]
    return s off(a - b)
  }
  return sname[sec] off(a)
}
# Each "ADDRESS <SYMBOL+OFFSET>" that objdump writes for a jump, a call or
# a PC-relative operand: placed, or where a relocation decides it, "<reloc>".
function targets(t, sec, f, placed,   out, h) {
  out = ""
  while (match(t, /[0-9a-f]+ <[^>]*>/)) {
    h = substr(t, RSTART, RLENGTH); h = substr(h, 1, index(h, " ") - 1)
    out = out substr(t, 1, RSTART - 1) (placed ? "<" place(sec, hex(h) - saddr[sec], f) ">" : "<reloc>")
    t = substr(t, RSTART + RLENGTH)
  }
  return out t
}
# Relocation R of instruction I in function F, as "TYPE WHAT". Where the
# object keeps addends in the instructions (i386, 32-bit MIPS), those that
# name a place in the object are read from the instruction's text (T),
# which is then left with "<reloc>".
function relocation(r, i, f,   s, ty, a, known, anon, v) {
  s = rsym[r]; ty = rtype[r]; a = radd[r]; known = rrela[r]
  if (s == 0) return ty (a ? " " hx(a) : "")
  # The addend counts from the relocated field, the processor from the
  # instruction's end (x86) or start (s390x's halfword-scaled fields).
  if (machine == "x86_64" && ty ~ /^R_X86_64_(PC|PLT|GOTPC)/) a += iend[i] - roff[r]
  if (machine == "s390" && ty ~ /DBL$/) a += iaddr[i] - roff[r]
  anon = (ytype[s] == "SECTION" || (ytype[s] == "NOTYPE" && ybind[s] == "LOCAL")) && yndx[s] ~ /^[0-9]+$/
  if (!known && machine == "i386" && ty ~ /^R_386_(PC32|PLT32)$/ && match(T, /[0-9a-f]+ </)) {
    a = hex(substr(T, RSTART, RLENGTH - 2)) - saddr[isec[i]] - roff[r]; known = 1
  } else if (!known && anon && machine == "i386" && ty ~ /^R_386_(GOTOFF|32)$/ && match(T, /-?0x[0-9a-f]+\(/)) {
    a = number(substr(T, RSTART, RLENGTH - 1)); known = 1
    T = substr(T, 1, RSTART - 1) "<reloc>(" substr(T, RSTART + RLENGTH)
  } else if (!known && anon && machine == "mips32" && ty ~ /^R_MIPS_(GOT16|HI16|LO16)$/ &&
             (match(T, /,-?[0-9]+\(/) || match(T, /,-?(0x[0-9a-f]+|[0-9]+)$/))) {
    v = substr(T, RSTART + 1, RLENGTH - 1); sub(/\($/, "", v)
    T = substr(T, 1, RSTART) "<reloc>" substr(T, RSTART + 1 + length(v))
    # The high part with its pair's low one: the place is the low one's.
    if (ty != "R_MIPS_LO16") { high[s] = number(v); return ty " " sname[yndx[s]] " (high part)" }
    a = ((s in high) ? high[s] * 65536 : 0) + number(v); known = 1
  }
  if (!known) return ty " " (anon ? sname[yndx[s]] off(yval[s]) " (addend in the instruction)" : yname[s])
  if (anon) return ty " " place(yndx[s], yval[s] + a, f)
  return ty " " yname[s] off(a)
}
BEGIN {
  n = split(renames, list, " ")
  for (i = 1; i <= n; i++) { j = index(list[i], "="); renamed[substr(list[i], 1, j - 1)] = substr(list[i], j + 1) }
  for (c = 32; c < 127; c++) if (c != 34 && c != 92) char[sprintf("%02x", c)] = sprintf("%c", c)
}
FILENAME == sections {
  sub(/^ *\[ */, ""); sub(/\] /, " ")
  if ($1 !~ /^[0-9]+$/ || $1 == 0) next
  i = $1; sname[i] = $2; saddr[i] = hex($4); sentsize[i] = hex($7); ssize[i] = hex($6)
  if (NF == 11) { sflags[i] = $8; sinfo[i] = $10 } else { sflags[i] = ""; sinfo[i] = $9 }
  # objdump names a section; the N-th of a name is the N-th with code.
  if (sflags[i] ~ /X/) xsec[$2, ++xcount[$2]] = i
  if ($3 == "REL" || $3 == "RELA") soffset[hex($5)] = i
  next
}
FILENAME == symbols {
  if ($1 !~ /^[0-9]+:$/) next
  # ppc64's local entry point and the like, between visibility and section.
  attr = ""
  if (match($0, / \[[^]]*\] /)) { attr = substr($0, RSTART + 1, RLENGTH - 2); $0 = substr($0, 1, RSTART) substr($0, RSTART + RLENGTH) }
  k = $1; sub(/:$/, "", k)
  name = NF >= 8 ? $8 : ""
  if (name in renamed) name = renamed[name]
  else if ((j = index(name, ".")) > 1 && (substr(name, 1, j - 1) in renamed))
    name = renamed[substr(name, 1, j - 1)] substr(name, j)
  ytype[k] = $4; ybind[k] = $5; yndx[k] = $7; yname[k] = name; yval[k] = hex($2)
  if (($4 == "FUNC" || $4 == "IFUNC") && $7 ~ /^[0-9]+$/) {
    nf++
    if (name in fcount) name = name "#" (++fcount[name]); else fcount[name] = 1
    fname[nf] = name; fsec[nf] = $7; fstart[nf] = yval[k]
    if (machine == "arm") fstart[nf] -= fstart[nf] % 2   # the Thumb bit
    fsize[nf] = ($3 ~ /^0x/) ? hex($3) : $3 + 0
    fdesc[nf] = $4 " " $5 " " $6 (attr == "" ? "" : " " attr)
  }
  next
}
FILENAME == relocations {
  if ($0 ~ /^Relocation section /) { rsec = sinfo[soffset[hex($6)]]; rela = ($3 ~ /^'\.rela/); next }
  # MIPS64's three types in one entry.
  if ($1 ~ /^Type[23]:$/) { if ($2 != "R_MIPS_NONE") rtype[nr] = rtype[nr] "/" $2; next }
  if ($1 !~ /^[0-9a-f]+$/ || $3 !~ /^R_/) next
  nr++; roff[nr] = hex($1); rtype[nr] = $3; rrela[nr] = rela
  rsym[nr] = hex(substr($2, 1, length($2) == 16 ? 8 : 6))
  radd[nr] = 0
  if (rela && NF >= 4) radd[nr] = ($(NF - 1) == "-" ? -1 : 1) * hex($NF)
  k = rsec SUBSEP roff[nr]; at[k] = (k in at) ? at[k] " " nr : nr
  next
}
FILENAME == bytes {
  if ($1 == "section") { bsec = $2; bpos = 0; next }
  for (j = 1; j <= NF; j++) byte[bsec, bpos++] = $j
  next
}
FILENAME == code {
  if ($0 ~ /^Disassembly of section /) { s = $4; sub(/:$/, "", s); cur = xsec[s, ++dcount[s]]; next }
  if ($0 ~ /^ *[0-9a-f]+:\t/) {
    a = $0; sub(/^ */, "", a); a = substr(a, 1, index(a, ":") - 1)
    t = substr($0, index($0, "\t") + 1); sub(/[ \t]+$/, "", t)
    # RISC-V's "# ADDRESS <SYMBOL>" is objdump's guess at what a lui or
    # auipc pair adds up to: a constant, or what the relocation says.
    if (machine == "riscv") sub(/[ \t]*# [0-9a-f]+ <[^>]*>$/, "", t)
    # (objdump counts from the section's address, which a relocatable
    # object leaves at 0 unless ld -r set it; symbols and relocations
    # count from the section's start.)
    ni++; iaddr[ni] = hex(a) - saddr[cur]; itext[ni] = t; isec[ni] = cur
    if (!(cur in ifirst)) ifirst[cur] = ni
    ilast[cur] = ni
    next
  }
  # zeros objdump skipped
  if ($0 ~ /^\t\.\.\.$/ && ni) itext[ni] = itext[ni] "\n..."
  next
}
END {
  for (i = 1; i <= ni; i++) iend[i] = (i < ilast[isec[i]]) ? iaddr[i + 1] : ssize[isec[i]]
  # A function of no size runs to the next one or its section's end.
  for (f = 1; f <= nf; f++) {
    fend[f] = fstart[f] + fsize[f]
    if (fsize[f] == 0) {
      fend[f] = ssize[fsec[f]]
      for (g = 1; g <= nf; g++)
        if (fsec[g] == fsec[f] && fstart[g] > fstart[f] && fstart[g] < fend[f]) fend[f] = fstart[g]
    }
  }
  for (f = 1; f <= nf; f++) {
    file = out "/" f
    print fname[f] "\t" f > (out "/index")
    print "symbol " fdesc[f] " in " sname[fsec[f]] > file
    sec = fsec[f]
    if (sec in ifirst) {
      # the first instruction at or after its start
      lo = ifirst[sec]; hi = ilast[sec] + 1
      while (lo < hi) { m = int((lo + hi) / 2); if (iaddr[m] < fstart[f]) lo = m + 1; else hi = m }
      for (i = lo; i <= ilast[sec] && iaddr[i] < fend[f]; i++) {
        T = itext[i]; rl = ""
        for (p = iaddr[i]; p < iend[i]; p++) if ((sec, p) in at) rl = rl " " at[sec, p]
        if (rl == "") { print targets(T, sec, f, 1) > file; continue }
        n = split(rl, list, " "); lines = ""
        for (j = 1; j <= n; j++) lines = lines "\n\t> " relocation(list[j], i, f)
        print targets(T, sec, f, 0) lines > file
      }
    }
    close(file)
  }
  close(out "/index")
}
EOF

# normalise OBJECT OBJDUMP RENAMES DIR
normalise() {
  mkdir -p "$4"
  readelf -SW "$1" > "$4/sections"
  readelf -sW "$1" > "$4/symbols"
  readelf -rW "$1" > "$4/relocations"
  # The bytes of each merged section (constants, strings), from the file.
  awk '{sub(/^ *\[ */, ""); sub(/\] /, " ")} $1 ~ /^[0-9]+$/ && NF == 11 && $8 ~ /M/ && $3 != "NOBITS" && $8 !~ /X/ {print $1, $5, $6}' \
    "$4/sections" | while read -r index offset size; do
      echo "section $index"
      od -An -v -tx1 -j "$((0x$offset))" -N "$((0x$size))" "$1"
    done > "$4/bytes"
  # With -z: objdump would write a run of zeros (MIPS's nop) as "...",
  # more or fewer of them by what follows the function.
  "$2" -d -z --no-show-raw-insn "$1" > "$4/code"
  case $(readelf -h "$1" | sed -n 's/^ *Machine: *//p') in
    'Intel 80386') machine=i386 ;;
    *X86-64) machine=x86_64 ;;
    ARM) machine=arm ;;
    RISC-V) machine=riscv ;;
    'IBM S/390') machine=s390 ;;
    MIPS*) if readelf -h "$1" | grep -q 'Class: *ELF32'; then machine=mips32; else machine=mips64; fi ;;
    *) machine=other ;;
  esac
  : > "$4/index"
  awk -v machine="$machine" -v renames="$3" -v out="$4" \
    -v sections="$4/sections" -v symbols="$4/symbols" -v relocations="$4/relocations" \
    -v bytes="$4/bytes" -v code="$4/code" \
    -f "$tmp/normalise.awk" "$4/sections" "$4/symbols" "$4/relocations" "$4/bytes" "$4/code"
}

# compare OBJECT BASE_DIR TREE_DIR OBJDUMP WORK: prints the object's report
# and sets verdict to same or differs.
compare() {
  work=$5 verdict=differs
  if [ ! -f "$2/$1" ]; then echo "$1: differs: not built from BASE"; return; fi
  if [ ! -f "$3/$1" ]; then echo "$1: differs: not built from the tree"; return; fi
  normalise "$2/$1" "$4" "$renames" "$work/base"
  normalise "$3/$1" "$4" "" "$work/tree"
  # name, then the file of each side ("-" where it has none)
  awk -F "$tab" -v OFS="$tab" 'NR == FNR {base[$1] = $2; next}
    {print $1, ($1 in base) ? base[$1] : "-", $2; seen[$1] = 1}
    END {for (name in base) if (!(name in seen)) print name, base[name], "-"}' \
    "$work/base/index" "$work/tree/index" | LC_ALL=C sort > "$work/functions"
  : > "$work/report"
  while IFS=$tab read -r name b t; do
    if [ "$b" = - ]; then echo "  only in the tree: $name"
    elif [ "$t" = - ]; then echo "  only in BASE: $name"
    elif ! cmp -s "$work/base/$b" "$work/tree/$t"; then
      echo "  differs: $name"
      diff -u "$work/base/$b" "$work/tree/$t" | sed '1s/.*/--- BASE/; 2s/.*/+++ tree/' | head -n 40 | sed 's/^/    /'
    fi
  done < "$work/functions" >> "$work/report"
  # A function of BASE alone whose code, its name replaced (in references
  # from itself and its clones too), is that of one of the tree alone was
  # probably renamed.
  awk -F "$tab" -v OFS="$tab" '$3 == "-" {print $1, $2}' "$work/functions" | while IFS=$tab read -r old b; do
    awk -F "$tab" -v OFS="$tab" '$2 == "-" {print $1, $3}' "$work/functions" | while IFS=$tab read -r new t; do
      if awk -v old="$old" -v new="$new" '{
            out = ""
            while ((i = index($0, old)) > 0) { out = out substr($0, 1, i - 1) new; $0 = substr($0, i + length(old)) }
            print out $0
          }' "$work/base/$b" | cmp -s - "$work/tree/$t"; then
        echo "  the same code under another name: --rename $old=$new?"
      fi
    done
  done >> "$work/report"
  if [ -s "$work/report" ]; then
    echo "$1: differs"
    cat "$work/report"
  else
    verdict=same
    echo "$1: same"
  fi
}

echo "BASE $base ($short) against $tree"
compared=0 differing=0 failed=0
for preset in $presets; do
  echo "== $preset"
  base_dir=$tmp/build/$preset tree_dir=$(tree_build "$preset")
  # The two trees build side by side.
  build "$worktree" "$base_dir" "$preset" "$tmp/$preset-base.log" &
  pending=$!
  tree_status=0 base_status=0
  build "$tree" "$tree_dir" "$preset" "$tmp/$preset-tree.log" || tree_status=$?
  wait "$pending" || base_status=$?
  pending=""
  if [ "$base_status" != 0 ] || [ "$tree_status" != 0 ]; then
    for side in base:$base_status tree:$tree_status; do
      [ "${side#*:}" = 0 ] && continue
      echo "the ${side%:*} build failed:"
      tail -n 20 "$tmp/$preset-${side%:*}.log" | sed 's/^/  /'
    done
    failed=$((failed + 1))
    continue
  fi
  # The target's own disassembler: the cross compiler's prefix, from the
  # preset's toolchain file, names it.
  objdump=objdump
  toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$tree_dir/CMakeCache.txt")
  if [ -n "$toolchain" ]; then
    compiler=$(sed -n 's/^ *set( *CMAKE_C_COMPILER  *\([^ )]*\).*/\1/p' "$toolchain")
    case $compiler in *-gcc) objdump=${compiler%-gcc}-objdump ;; esac
  fi
  command -v "$objdump" > /dev/null 2>&1 || { echo "no $objdump"; failed=$((failed + 1)); continue; }
  for object in $(cat "$base_dir/compare-objects" "$tree_dir/compare-objects" | awk '!seen[$0]++'); do
    compared=$((compared + 1))
    compare "$object" "$base_dir" "$tree_dir" "$objdump" "$tmp/compare/$preset/$object"
    [ "$verdict" = same ] || differing=$((differing + 1))
  done
done
[ "$failed" = 0 ] || echo "$failed presets failed to build"
echo "in $(($(date +%s) - started)) s"
echo "$compared objects compared, $differing differ"
[ "$failed" = 0 ] || exit 2
[ "$differing" = 0 ] || exit 1
