# SPDX-License-Identifier: BSL-1.0
# Sourced by the packaging scripts: the Debian architectures that
# debian/control builds packages for, and how this machine reaches each.
# debian/control's Architecture fields are the one table: adding an
# architecture there adds it to the package builds and their checks.

# architectures CONTROL: every architecture of any binary package, in the
# order of the first package's field and then the others'.
architectures() {
  sed -n 's/^Architecture: *//p' "$1" | tr ' ' '\n' | awk 'NF && !seen[$0]++' | tr '\n' ' '
}

# packages_of CONTROL ARCH: the binary packages built for ARCH.
packages_of() {
  awk -v arch="$2" '/^Package:/ {p=$2} /^Architecture:/ {for (i=2; i<=NF; i++) if ($i == arch) print p}' "$1" |
    tr '\n' ' '
}

# libraries_of ARCH: how cdiv's libraries (MPFR, GMP) of ARCH are here:
# native, multiarch (installed by apt), or unpacked (scripts/install-deps.sh
# fetches them where multiarch cannot install them; debian/rules's build
# profile pkg.divdc3.unpacked).
libraries_of() {
  if [ "$1" = "$(dpkg --print-architecture)" ]; then
    echo native
  elif dpkg-query -W -f '${db:Status-Abbrev}' "libmpfr-dev:$1" 2> /dev/null | grep -q '^ii'; then
    echo multiarch
  else
    echo unpacked
  fi
}

# runtime_of ARCH: where the runtime packages of an unpacked ARCH lie.
runtime_of() {
  if [ "$1" = s390x ] && [ -n "${DIVDC3_RUNTIME_PACKAGES:-}" ]; then
    echo "$DIVDC3_RUNTIME_PACKAGES"
  else
    echo "${DIVDC3_DEPS:-/usr/local/lib/divdc3-deps}/$1-runtime"
  fi
}

# emulator TRIPLET: the command that runs a program of that cross target
# here, with the cross toolchain's C library.
emulator() {
  cpu=""
  case $1 in
    powerpc64le-*) qemu=qemu-ppc64le ;;
    # qemu's default MIPS64 model keeps no rounding mode and no flag.
    mips64el-*) qemu=qemu-mips64el cpu=QEMU_CPU=MIPS64R2-generic ;;
    arm-*) qemu=qemu-arm ;;
    *) qemu=qemu-${1%%-*} ;;
  esac
  echo "env QEMU_LD_PREFIX=/usr/$1 ${cpu:+$cpu }$qemu"
}
