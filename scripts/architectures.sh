# SPDX-License-Identifier: BSL-1.0
# Sourced by install-deps.sh and ensure-deps.sh: the architectures the
# portable build is cross-built for, by Debian name, and where their test
# libraries come from. Add an architecture here and its triplet below.
#
# Through multiarch: those whose packages Debian's security archive carries,
# so that libc6:ARCH always has the host's libc6 version. Unpacked into
# /usr/local/lib/divdc3-deps/ARCH (cmake/unpacked-libraries.cmake): those it
# does not carry, for which apt refuses libc6:ARCH once the host's libc6 has
# a security update. Compiler only: riscv64 is not a Debian 12
# architecture, only its cross compiler is there (its GoogleTest is built
# from the googletest package's source, and it has no MPFR).
multiarch="arm64 armhf ppc64el"
unpacked="s390x armel mipsel mips64el"
compiler_only="riscv64"

# The cross compilers' GNU triplet of a Debian architecture.
triplet() {
  case $1 in
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    armel) echo arm-linux-gnueabi ;;
    mipsel) echo mipsel-linux-gnu ;;
    mips64el) echo mips64el-linux-gnuabi64 ;;
    ppc64el) echo powerpc64le-linux-gnu ;;
    riscv64) echo riscv64-linux-gnu ;;
    s390x) echo s390x-linux-gnu ;;
    *) echo "no triplet for $1" >&2; return 1 ;;
  esac
}

# Where an unpacked architecture's libraries and its runtime packages (with
# their control files, for dpkg-shlibdeps) are; s390x keeps its own two
# settings.
unpacked_root() {
  if [ "$1" = s390x ] && [ -n "${DIVDC3_S390X_ROOT:-}" ]; then echo "$DIVDC3_S390X_ROOT"
  else echo "${DIVDC3_DEPS:-/usr/local/lib/divdc3-deps}/$1"; fi
}
unpacked_runtime() {
  if [ "$1" = s390x ] && [ -n "${DIVDC3_RUNTIME_PACKAGES:-}" ]; then echo "$DIVDC3_RUNTIME_PACKAGES"
  else echo "${DIVDC3_DEPS:-/usr/local/lib/divdc3-deps}/$1-runtime"; fi
}
