# SPDX-License-Identifier: BSL-1.0
# Sourced by the entry scripts: installs what is missing when run as root,
# otherwise stops with the command that installs it.
here=$(cd "$(dirname "$0")" && pwd)

missing=""
for tool in cmake gcc g++ clang ar readelf objdump objcopy nm pkg-config aarch64-linux-gnu-g++ qemu-aarch64 \
    s390x-linux-gnu-g++ qemu-s390x \
    dpkg-shlibdeps lintian groff man gnuplot dh i686-linux-gnu-g++; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -e /usr/lib/i386-linux-gnu/libgtest.a ] || missing="$missing libgtest-dev:i386"
[ -e /usr/lib/i386-linux-gnu/libmpfr.so ] || missing="$missing libmpfr-dev:i386"
[ -e /usr/lib/i386-linux-gnu/libbenchmark.so ] || missing="$missing libbenchmark-dev:i386"
[ -e /usr/lib/x86_64-linux-gnu/libgtest.a ] || missing="$missing libgtest-dev"
[ -e /usr/lib/x86_64-linux-gnu/libmpfr.so ] || missing="$missing libmpfr-dev"
[ -e /usr/lib/x86_64-linux-gnu/libbenchmark.so ] || missing="$missing libbenchmark-dev"
[ -e /usr/lib/aarch64-linux-gnu/libgtest.a ] || missing="$missing libgtest-dev:arm64"
[ -e /usr/lib/aarch64-linux-gnu/libmpfr.so ] || missing="$missing libmpfr-dev:arm64"
s390x_lib=${DIVDC3_S390X_ROOT:-/usr/local/lib/divdc3-deps/s390x}/usr/lib/s390x-linux-gnu
for lib in gtest mpfr gmp; do
  [ -e "$s390x_lib/lib$lib.a" ] || missing="$missing lib$lib:s390x"
done
[ -e "${DIVDC3_RUNTIME_PACKAGES:-/usr/local/lib/divdc3-deps/s390x-runtime}/libmpfr6/DEBIAN/symbols" ] ||
  missing="$missing libmpfr6:s390x"
[ -d /usr/include/i386-linux-gnu/asm ] || missing="$missing linux-libc-dev:i386"
[ -e /usr/lib/i386-linux-gnu/libstdc++.so.6 ] || missing="$missing libstdc++6:i386"
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-i386.a >/dev/null 2>&1 || missing="$missing libclang-rt-14-dev"
if [ -z "$missing" ] && ! printf 'int main(void){return 0;}\n' |
     g++ -m32 -x c++ - -o /dev/null 2>/dev/null; then
  missing="$missing g++-12-multilib"
fi

if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "installing what is missing:$missing"
    sh "$here/install-deps.sh"
  else
    echo "missing:$missing" >&2
    echo "run: sudo sh $here/install-deps.sh" >&2
    exit 1
  fi
fi
