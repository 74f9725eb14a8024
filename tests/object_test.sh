#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Checks the delivered object as a linker and a loader see it.
# usage: object_test.sh OBJECT ARCHIVE INCLUDE_DIR WORK_DIR x87|soft CC CXX [-m32|-m64]
# (no -m flag for a cross compiler, which knows its target)
# An i386 x87 object is the indirect one unless DIVDC3_ENTRIES says plain
# or plain-sse2 (its __divdc3 one entry itself); DIVDC3_SAME_CODE_AS=OBJECT
# then names the indirect object whose entry it must repeat instruction for
# instruction.
set -eu
object=$1 archive=$2 include=$3 work=$4 arithmetic=$5 cc=$6 cxx=$7 bits=${8:-}
mkdir -p "$work"
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

target=$($cc -dumpmachine)
[ "$bits" = -m32 ] && target=i686-linux-gnu   # -dumpmachine names the default target only
order=little
case $target in
  i?86-*) class=ELF32 machine='Intel 80386' saved='%e?b[px]|%esi|%edi|%ebp' absolute='R_386_32 ' stack=esp ;;
  x86_64-*) class=ELF64 machine='.*X86-64' saved='%rbx|%rbp|%r1[2-5]|%e?b[px]|%ebx'
    absolute='R_X86_64_(32S?|64) ' stack=rsp ;;
  aarch64-*) class=ELF64 machine='AArch64' absolute='R_AARCH64_(ABS|MOVW_UABS)' ;;
  s390x-*) class=ELF64 machine='IBM S/390' order=big absolute='R_390_(8|12|16|20|32|64) ' ;;
  arm-*) class=ELF32 machine='ARM' absolute='R_ARM_(ABS|MOVW_ABS|MOVT_ABS|THM_MOVW_ABS|THM_MOVT_ABS)' ;;
  mipsel-*) class=ELF32 machine='MIPS R3000' absolute='^[0-9a-f]+ +[0-9a-f]+ R_MIPS_(26|32|64|HI16) ' ;;
  mips64el-*) class=ELF64 machine='MIPS R3000' absolute='^[0-9a-f]+ +[0-9a-f]+ R_MIPS_(26|32|64|HI16) ' ;;
  powerpc64le-*) class=ELF64 machine='PowerPC64' absolute='R_PPC64_ADDR' ;;
  riscv64-*) class=ELF64 machine='RISC-V' absolute='R_RISCV_(32|64|HI20|LO12_I|LO12_S) ' ;;
  *) echo "FAIL: no checks for $target" >&2; exit 1 ;;
esac

readelf -h "$object" > header.txt
grep -q "Class: *$class" header.txt || fail "not $class"
grep -q "Type: *REL " header.txt || fail "not a relocatable object"
grep -q "Machine: *$machine" header.txt || fail "not for $machine"
grep -q "Data: *2's complement, $order endian" header.txt || fail "not $order-endian"

# One global definition, hidden; PC thunks are the compiler's own, hidden too.
# (ppc64's readelf puts a function's local entry point between its
# visibility and its section: dropped, so that the columns are the same.)
readelf -sW "$object" | sed 's/ \[<localentry>: [0-9]*\]//' | awk '$5 == "GLOBAL" || $5 == "WEAK"' > globals.txt
defined=$(awk '$7 != "UND" && $8 !~ /^__x86\.get_pc_thunk\./' globals.txt)
# On i386 the x87 routine's symbol is an indirect function: its resolver
# picks the SSE2 entry or the baseline one, both local symbols.
entries=none
[ "$arithmetic" = x87 ] && [ "$class" = ELF32 ] && entries=${DIVDC3_ENTRIES:-indirect}
case $entries in none | indirect | plain | plain-sse2) ;; *) echo "FAIL: DIVDC3_ENTRIES=$entries" >&2; exit 1 ;; esac
kind=FUNC
[ "$entries" = indirect ] && kind=IFUNC
[ "$(echo "$defined" | awk '{print $4, $5, $6, $8}')" = "$kind GLOBAL HIDDEN __divdc3" ] ||
  fail "global definitions are not just the hidden function __divdc3 ($kind): $defined"
awk '$7 != "UND" && $8 ~ /^__x86\.get_pc_thunk\./ && $6 != "HIDDEN"' globals.txt | grep . &&
  fail "a PC thunk is not hidden"
# With its fast path, where the compiler has a fused multiply-add of the
# processor's own (__FP_FAST_FMA), the portable routine also reads and
# clears inexact where r is exact. A build whose target options the
# compiler's defaults do not tell (the portable preset's -march=x86-64-v3)
# says so in the environment, DIVDC3_FAST_PATH=1 or 0.
fast=${DIVDC3_FAST_PATH:-}
if [ -z "$fast" ]; then
  fast=0
  $cc $bits -dM -E -x c /dev/null | grep -q '^#define __FP_FAST_FMA ' && fast=1
fi
# Every outside reference, against the one list of those allowed: the x87
# routine calls copysign alone; the portable one also raises the flags its
# arithmetic gathered, and reads the rounding mode and (with the fast
# path) tests and clears inexact: inline from the status register on
# x86_64, aarch64, s390x, ppc64 and riscv64 (src/soft/status.h), through the C
# library elsewhere. Nothing else: no compiler runtime helper (64-bit
# division, shifts or products on 32-bit targets, soft-float arithmetic on
# armel). The symbols that the static linker itself defines (the GOT,
# ppc64's TOC, MIPS's o32 GP displacement) are not outside references.
case $target in
  x86_64-* | aarch64-* | s390x-* | powerpc64*-* | riscv64-*) inline_status=1 ;;
  *) inline_status=0 ;;
esac
if [ "$entries" = indirect ]; then allowed="copysign gnu_get_libc_version"
elif [ "$arithmetic" = x87 ]; then allowed="copysign"
elif [ "$inline_status" = 1 ]; then allowed="copysign feraiseexcept"
elif [ "$fast" = 1 ]; then allowed="copysign fegetround feraiseexcept fetestexcept feclearexcept"
else allowed="copysign fegetround feraiseexcept"; fi
linker_defined="_GLOBAL_OFFSET_TABLE_ .TOC. _gp_disp"
undefined=$(awk '$7 == "UND" {print $8}' globals.txt | sort)
echo "outside references: $(echo $undefined)"
for symbol in $undefined; do
  case " $allowed $linker_defined " in
    *" $symbol "*) ;;
    *) fail "an outside reference not allowed ($allowed): $symbol" ;;
  esac
done
required=copysign
[ "$arithmetic" = soft ] && required="copysign feraiseexcept"
# The indirect object names glibc's gnu_get_libc_version from its resolver
# alone, and never calls it: a link against a C library whose loader would
# not run the resolver then fails.
[ "$entries" = indirect ] && required="copysign gnu_get_libc_version"
for symbol in $required; do
  echo "$undefined" | grep -qx "$symbol" || fail "no reference to $symbol"
done

# The fast path is the entry's own code: fused multiply-adds, and no call
# of the C library's floating-point environment (only a jump to what it
# leaves undecided). Without it, the entry reads the mode at once.
if [ "$arithmetic" = soft ]; then
  # The target's own objdump: a cross compiler's prefix names it. The
  # entry runs to the next symbol but a local label (.L..., which riscv64's
  # objects keep).
  disassembler=objdump
  case $target in x86_64-*) ;; *) command -v "$target-objdump" >/dev/null 2>&1 && disassembler=$target-objdump ;; esac
  "$disassembler" -d -r --no-show-raw-insn "$object" |
    awk '/^[0-9a-f]+ <__divdc3>:/ {on=1; next} /^[0-9a-f]+ <[^.].*>:/ {on=0} on' > entry.txt
  # (scalar and vector forms: x86's vfmadd..pd, aarch64's fmla and fmls,
  # POWER's xvmaddadp and friends)
  fused=$(grep -c -E '\s(v?fn?m(add|sub)[0-9a-z.]*|fml[as]|x[sv]n?m(add|sub)[am]dp|w?fn?m[as]db[r]?|madbr?|msdbr?)\s' entry.txt || true)
  fenv=$(grep -c -E 'fegetround|feraiseexcept|fetestexcept|feclearexcept' entry.txt || true)
  if [ "$fast" = 1 ]; then
    [ "$fused" -ge 8 ] || fail "the entry has $fused fused multiply-adds: no fast path"
    [ "$fenv" = 0 ] || fail "the entry's fast path calls the floating-point environment"
  else
    [ "$fused" = 0 ] || fail "fused multiply-adds in the entry without a fast path"
  fi
fi

# Position-independent: no absolute relocation in code.
readelf -rW "$object" > relocs.txt
# (Neither the unwinding tables nor MIPS's procedure descriptors, .pdr, are
# loaded code. On MIPS an absolute address in code takes a %hi, in the
# first of a relocation's types; a %lo follows a %got or a %hi, and the o32
# prologue's %hi of _gp_disp is the distance to the GOT.)
awk -v absolute="$absolute" '/^Relocation section/ {s=$3}
  $0 ~ absolute && s !~ /eh_frame|\.pdr/ && $0 !~ / _gp_disp( |$)/' relocs.txt > absolute.txt
[ -s absolute.txt ] && fail "absolute relocations in code: $(cat absolute.txt)"

# The x87 entries: __divdc3 itself on x86_64; on i386 the two that its
# resolver chooses from, divdc3_sse2 where CPUID reports SSE2 and
# divdc3_x87 elsewhere. Each is checked alone below.
if [ "$arithmetic" = x87 ]; then
objdump -d -r --no-show-raw-insn "$object" > code.txt
# body FILE ENTRY: ENTRY's instructions as another object would hold them:
# without addresses, jumps within it as offsets, others by relocation,
# and without the padding after it or a jump that directly follows an
# unconditional one (never run).
body() {
  awk -v e="<$2>:" '/^[0-9a-f]+ <.*>:/ {on = ($2 == e); next} /^Disassembly of section/ {on = 0} on' "$1" |
    sed -E "s/^ *[0-9a-f]+:\t//; s/[0-9a-f]+ <$2(\+0x[0-9a-f]+)?>/<\1>/; s/[0-9a-f]+ <[^>]*>/<elsewhere>/;
      s/^\s*[0-9a-f]+: (R_386)/\1/" |
    grep -v -E '^(nop|xchg +%ax,%ax|lea +0x0\(%esi(,%eiz,1)?\),%esi)?\s*$' |
    awk '!(/^jmp/ && last ~ /^(jmp|R_386)/ && jumped) {print} {jumped = (/^jmp/ ? 1 : /^R_386/ ? jumped : 0); last = $0}'
}
# Outside an SSE2 entry, nothing names an MMX or SSE register or runs an
# SSE instruction that names none, so that every i686 runs it (an SSE2
# instruction raises SIGILL on a Pentium II).
sse='%x?mm[0-9]|\s(ldmxcsr|stmxcsr|fxsave|fxrstor|[lms]fence|prefetch[a-z0-9]*|movnti|clflush|maskmovq)\s'
entries_of=__divdc3
case $entries in
  indirect)
    entries_of="divdc3_x87 divdc3_sse2"
    # The resolver reads CPUID and returns one of the entries; it calls
    # nothing but the PC thunk that finds them, and it alone names glibc.
    awk '/^[0-9a-f]+ <divdc3_resolve>:/ {on=1; next} /^[0-9a-f]+ <.*>:/ {on=0} on' code.txt > resolver.txt
    grep -q cpuid resolver.txt || fail "the resolver reads no CPUID"
    [ "$(grep -c -E '\scall' resolver.txt)" = "$(grep -c -E 'R_386_PC32\s+__x86\.get_pc_thunk\.' resolver.txt)" ] ||
      fail "the resolver calls more than the PC thunk"
    [ "$(grep -c gnu_get_libc_version code.txt)" = "$(grep -c gnu_get_libc_version resolver.txt)" ] &&
      grep -q 'R_386_GOT32X\s*gnu_get_libc_version' resolver.txt ||
      fail "gnu_get_libc_version is named other than by the resolver's GOT load"
    awk '/^[0-9a-f]+ <divdc3_sse2>:/ {on=1; next} /^[0-9a-f]+ <.*>:/ {on=0} !on' code.txt | grep -E "$sse" &&
      fail "SSE or MMX outside the SSE2 entry"
    awk '/^[0-9a-f]+ <divdc3_sse2>:/ {on=1; next} /^[0-9a-f]+ <.*>:/ {on=0} on' code.txt | grep -q '%xmm' ||
      fail "the SSE2 entry uses no SSE register" ;;
  plain | plain-sse2)
    grep -q -E 'divdc3_resolve|cpuid' code.txt && fail "a plain object with a resolver"
    if [ "$entries" = plain ]; then
      grep -E "$sse" code.txt && fail "SSE or MMX in the plain baseline object"
      same=divdc3_x87
    else
      awk '/^[0-9a-f]+ <__divdc3>:/ {on=1; next} /^[0-9a-f]+ <.*>:/ {on=0} !on' code.txt | grep -E "$sse" &&
        fail "SSE or MMX outside the plain SSE2 entry"
      awk '/^[0-9a-f]+ <__divdc3>:/ {on=1; next} /^[0-9a-f]+ <.*>:/ {on=0} on' code.txt | grep -q '%xmm' ||
        fail "the plain SSE2 entry uses no SSE register"
      same=divdc3_sse2
    fi
    # The indirect object's entry, instruction for instruction, and the
    # same recovery: the plain object costs and computes what that entry does.
    if [ -n "${DIVDC3_SAME_CODE_AS:-}" ]; then
      objdump -d -r --no-show-raw-insn "$DIVDC3_SAME_CODE_AS" > indirect.txt
      for pair in "__divdc3 $same" "divdc3_recovering divdc3_recovering"; do
        set -- $pair
        body code.txt "$1" > mine.txt
        body indirect.txt "$2" > theirs.txt
        [ -s mine.txt ] && diff theirs.txt mine.txt > code.diff ||
          fail "$1 is not the indirect object's $2 instruction for instruction: $(head -n 20 code.diff)"
      done
    fi ;;
esac
for entry in $entries_of; do
# The x87 common path calls nothing but the local recovery stage, needs no
# PIC register and saves no register: its disassembly names no callee-saved
# register, pushes nothing, and references neither the GOT nor copysign.
awk -v e="<$entry>:" '/^[0-9a-f]+ <.*>:/ {on = ($2 == e); next} on' code.txt |
  grep -v -E '\s(nop|xchg +%ax,%ax)|lea +0x0\(%[er]?si(,%[er]iz,1)?\),%[er]?si' > common.txt
[ -s common.txt ] || fail "no code for $entry"
grep -E "push|$saved" common.txt && fail "$entry saves or uses a callee-saved register"
grep -E 'GOT|copysign|get_pc_thunk' common.txt && fail "$entry needs the GOT or calls copysign itself"
calls=$(grep -c -E '\scall' common.txt || true)
[ "$calls" -le 1 ] || fail "$entry makes $calls calls"

# The x87 entry starts a 64-byte block wherever a link puts it (the
# benchmark's figures are for that placement).
at=$(readelf -sW "$object" | awk -v e="$entry" '$8 == e && $4 != "IFUNC" {print $2, $7}')
section=${at#* }
align=$(readelf -SW "$object" | sed -n "s/^ *\[ *$section\] .* \([0-9]*\)\$/\1/p")
[ "$align" = 64 ] && [ $((0x${at% *} % 64)) = 0 ] ||
  fail "$entry does not start a 64-byte block (section alignment $align, value 0x${at% *})"

# The common path: every instruction that a call whose x is a number runs,
# found by following the code from the entry, the NaN test's jump never
# taken. It makes no call and writes no frame (the stack pointer stays as
# the caller left it, nothing is stored below it), so that the recovery
# costs the common path nothing; and after its NaN test it takes no jump
# before returning, so that a mispredicted branch restarts on a straight
# run of code; on i386 none between its first store and its NaN test
# either. On i386 the NaN test is the integer unit's, of the stored
# x: both parts stored through the result pointer, the high word of the
# real part read back, its exponent and quiet bit compared with all ones
# (a NaN; an infinity returns), and a je to the deferral; no x87
# comparison waits for x's division. On x86_64 the
# parts return in registers, and x's test is the x87's (fucomi, jp).
case $stack in esp) nan_test=stored ;; *) nan_test=x87 ;; esac
rm -f common_path.txt faults.txt
awk -v stack="$stack" -v nan_test="$nan_test" '
  function fault(text) { print text > "faults.txt" }
  # The integer NaN test ending at the jump i, and the stores it reads:
  # going back through its straight run of code, the last writes of the
  # compared register are the mask and, before it, the load of a stored
  # high word (0x4 past the result pointer), and y and x were stored
  # through that pointer before the load.
  function writer(k, s) {
    for (; k > 0 && op[k] !~ /^(j|ret)/; k--) if (arg[k] ~ "," s "$") return k
    return 0
  }
  function stored_test(i,   s, r, m, l, k, y) {
    s = arg[i - 1]; sub(/^\$0x7ff80000,/, "", s)
    if (op[i] != "je") fault("the NaN test does not jump to the deferral when all ones: " addr[i] " " op[i])
    m = writer(i - 2, s)
    if (!m || op[m] !~ /^and/ || arg[m] != "$0x7ff80000," s) { fault("the NaN test does not mask the exponent and quiet bit: " addr[i]); return }
    l = writer(m - 1, s); r = arg[l]
    if (!l || op[l] !~ /^mov/ || !sub("^0x4\\(%[a-z]+\\)," s "$", "", r)) { fault("the NaN test does not read a stored high word: " addr[i]); return }
    r = arg[l]; sub(/^0x4/, "", r); sub(/,.*/, "", r)
    y = 0
    for (k = l - 1; k > 0 && op[k] !~ /^(j|ret)/; k--) {
      if (op[k] == "fstpl" && arg[k] == "0x8" r) y = 1
      if (op[k] == "fstpl" && arg[k] == r && y) return
    }
    fault("x and y are not stored through " r " before the NaN test: " addr[i])
  }
  { rest = $0; sub(/^[^\t]*\t[^ ]+ */, "", rest)
    sub(/:/, "", $1); n++; at[$1] = n; addr[n] = $1; op[n] = $2; arg[n] = rest }
  END {
    todo[1] = 1 " " 0 " " 0; t = 1
    while (t > 0) {
      split(todo[t], w, " "); t--; i = w[1]; after = w[2]; stored = w[3]
      for (;;) {
        if ((i " " after " " stored) in seen) break
        seen[i " " after " " stored] = 1
        if (nan_test == "stored" && op[i] == "fstpl") stored = 1
        print addr[i], op[i], arg[i], (after ? "after-nan-test" : "") > "common_path.txt"
        if (op[i] ~ /^ret/) break
        if (op[i] ~ /^j/) {
          split(arg[i], d, " "); target = d[1]
          if (nan_test == "x87" && op[i] ~ /^(jp|jnp|jpe|jpo)$/) { after = 1; i++; continue }
          if (nan_test == "stored" && op[i] != "jmp" && op[i - 1] ~ /^cmp/ && arg[i - 1] ~ /^\$0x7ff80000,%/) {
            stored_test(i); after = 1; i++; continue
          }
          if (after) fault("a jump after the NaN test: " addr[i] " " op[i] " " arg[i])
          else if (stored) fault("a jump between the stores and the NaN test: " addr[i] " " op[i] " " arg[i])
          if (!(target in at)) { fault("a jump out of __divdc3: " addr[i] " " op[i] " " arg[i]); break }
          todo[++t] = at[target] " " after " " stored
          if (op[i] == "jmp") break
        }
        i++
        if (i > n) { fault("the common path runs off the end"); break }
      }
    }
  }' common.txt
: >> faults.txt
[ -s common_path.txt ] || fail "no common path found in $entry"
grep -q after-nan-test common_path.txt || fail "the common path of $entry has no NaN test"
grep -E '^[0-9a-f]+ ret' common_path.txt | grep -v after-nan-test && fail "the common path of $entry returns without its NaN test"
[ -s faults.txt ] && fail "$(cat faults.txt)"
grep -E '\s(call|push|pop|enter|leave)' common_path.txt && fail "the common path of $entry calls, pushes or pops"
[ "$nan_test" = stored ] && grep -E '^[0-9a-f]+ (fu?com|ftst|fxam|fn?stsw)' common_path.txt &&
  fail "the common path of $entry makes an x87 comparison"
# (On x86_64 the operands arrive in registers and reach the x87 through
# the red zone below the stack pointer: there the frame is not checked.)
# The SSE2 entry writes each operand back whole into its own argument
# slot (8 to 0x27 past the stack pointer, the callee's own), and nothing
# else: no other store through the stack pointer is allowed.
[ "$stack" = esp ] && grep -v -E '^[0-9a-f]+ movq %xmm[0-7],0x(8|10|18|20)\(%esp\) ' common_path.txt |
  grep -E "^[0-9a-f]+ [a-z]+ .*,%$stack( |\$)|^[0-9a-f]+ mov[a-z]* [^ ]*,[^ ]*\(%$stack\)|^[0-9a-f]+ (fst|fist|fbstp|fnst)[a-z]* [^ ]*\(%$stack\)" &&
  fail "the common path of $entry writes a frame"
done
fi

# The archive holds exactly this object.
[ "$(ar t "$archive" | wc -l)" = 1 ] || fail "the archive does not hold one member"
ar x "$archive"
cmp -s "$(ar t "$archive")" "$object" || fail "the archive's member differs from the object"

# Linked into a shared object: no text relocation, nothing exported.
cat > user.c <<'C'
#include "divdc3.h"
double _Complex user_divide(double a, double b, double c, double d) { return __divdc3(a, b, c, d); }
C
$cc $bits -O2 -fPIC -I"$include" -c user.c -o user.o
$cc $bits -shared -Wl,-z,text user.o "$object" -lm -o libuser.so || fail "linking into a shared object needs text relocations"
readelf -dW libuser.so | grep -q TEXTREL && fail "the shared object has TEXTREL"
readelf --dyn-syms -W libuser.so | grep -w __divdc3 && fail "the shared object exports __divdc3"
readelf --dyn-syms -W libuser.so | grep -qw user_divide || fail "the shared object lost its own export"

# The header compiles cleanly in each language and compiler (clang beside
# gcc where the build is native).
printf '#include "divdc3.h"\nint header_only(void);\n' > header.c
printf '#include "divdc3.h"\nstd::complex<double> header_only(std::complex<double> n, std::complex<double> m) { return divdc3::divide(n, m); }\n' > header.cpp
ccs=$cc cxxs=$cxx
[ "$(basename "$cc")" = gcc ] && ccs="$cc clang" cxxs="$cxx clang++"
for std in c99 c11 gnu17; do
  for c in $ccs; do
    $c $bits -std=$std -Wall -Wextra -Werror -I"$include" -c header.c -o /dev/null || fail "header with $c -std=$std"
  done
done
for std in c++17 c++20 gnu++17; do
  for c in $cxxs; do
    $c $bits -std=$std -Wall -Wextra -Werror -I"$include" -c header.cpp -o /dev/null || fail "header with $c -std=$std"
  done
done

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "object checks passed"
