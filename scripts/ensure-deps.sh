# SPDX-License-Identifier: BSL-1.0
# Sourced by the entry scripts: installs what is missing when run as root,
# otherwise stops with the command that installs it. An entry script that
# sets deps=main before sourcing this needs only what the main job needs
# (install-deps.sh main): the i686 compilers, CMake and the libraries that
# cdiv links; every other one needs everything.
here=$(cd "$(dirname "$0")" && pwd)
deps=${deps:-all}

missing=""
# The main job's: the i686 object, its archive and cdiv.
for tool in cmake make gcc g++ readelf; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -e /usr/lib/i386-linux-gnu/libmpfr.so ] || missing="$missing libmpfr-dev:i386"
[ -e /usr/lib/i386-linux-gnu/libstdc++.so.6 ] || missing="$missing libstdc++6:i386"
[ -d /usr/include/i386-linux-gnu/asm ] || missing="$missing linux-libc-dev:i386"
if [ -z "$missing" ] && ! printf 'int main(void){return 0;}\n' |
     g++ -m32 -x c++ - -o /dev/null 2>/dev/null; then
  missing="$missing g++-12-multilib"
fi

if [ "$deps" != main ]; then
  for tool in clang ar objdump objcopy nm pkg-config \
      qemu-aarch64 qemu-s390x qemu-arm qemu-mipsel qemu-mips64el qemu-ppc64le qemu-riscv64 \
      dpkg-shlibdeps lintian groff man gnuplot dh i686-linux-gnu-g++ gappa coqc bc i386-linux-musl-gcc; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
  done
  [ -e /usr/lib/i386-linux-musl/libc.a ] || missing="$missing musl-dev:i386"
  [ -e /usr/lib/i386-linux-gnu/libgtest.a ] || missing="$missing libgtest-dev:i386"
  [ -e /usr/lib/i386-linux-gnu/libbenchmark.so ] || missing="$missing libbenchmark-dev:i386"
  [ -e /usr/lib/x86_64-linux-gnu/libgtest.a ] || missing="$missing libgtest-dev"
  [ -e /usr/lib/x86_64-linux-gnu/libmpfr.so ] || missing="$missing libmpfr-dev"
  [ -e /usr/lib/x86_64-linux-gnu/libbenchmark.so ] || missing="$missing libbenchmark-dev"
  [ -e /usr/include/eigen3/Eigen/Dense ] || missing="$missing libeigen3-dev"
  # Each cross-built architecture's compiler and test libraries, wherever
  # they come from (architectures.sh).
  . "$here/architectures.sh"
  for arch in $multiarch $unpacked $compiler_only; do
    gnu=$(triplet "$arch")
    command -v "$gnu-g++" >/dev/null 2>&1 || missing="$missing g++-$gnu"
  done
  for arch in $multiarch; do
    gnu=$(triplet "$arch")
    [ -e "/usr/lib/$gnu/libgtest.a" ] || missing="$missing libgtest-dev:$arch"
    [ -e "/usr/lib/$gnu/libmpfr.so" ] || missing="$missing libmpfr-dev:$arch"
  done
  for arch in $unpacked; do
    gnu=$(triplet "$arch") root=$(unpacked_root "$arch")
    for lib in gtest mpfr gmp; do
      [ -e "$root/usr/lib/$gnu/lib$lib.a" ] || missing="$missing lib$lib:$arch"
    done
    [ -e "$(unpacked_runtime "$arch")/libmpfr6/DEBIAN/symbols" ] || missing="$missing libmpfr6:$arch"
  done
  [ -e /usr/src/googletest/CMakeLists.txt ] || missing="$missing googletest"
  # dpkg-buildpackage's check of the packages' build dependencies asks for it.
  [ -e /usr/share/build-essential/list ] || missing="$missing build-essential"
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-i386.a >/dev/null 2>&1 || missing="$missing libclang-rt-14-dev"
fi

if [ -n "$missing" ]; then
  install="sh $here/install-deps.sh"
  [ "$deps" = main ] && install="$install main"
  if [ "$(id -u)" = 0 ]; then
    echo "installing what is missing:$missing"
    $install
  else
    echo "missing:$missing" >&2
    echo "run: sudo $install" >&2
    exit 1
  fi
fi
