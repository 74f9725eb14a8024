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

# emulator ARCH: the command that runs a program of a foreign ARCH here.
# Where multiarch installed the architecture's libc6, its own loader goes
# with it; otherwise the cross toolchain's (a loader of one build with the
# C library of another can fail at once: ppc64el's stack guard does).
emulator() {
  gnu=$(dpkg-architecture -a"$1" -qDEB_HOST_GNU_TYPE 2> /dev/null)
  prefix=QEMU_LD_PREFIX=/usr/$gnu cpu=""
  [ "$(libraries_of "$1")" = multiarch ] && prefix=""
  case $1 in
    ppc64el) qemu=qemu-ppc64le ;;
    # qemu's default MIPS64 model keeps no rounding mode and no flag.
    mips64el) qemu=qemu-mips64el cpu=QEMU_CPU=MIPS64R2-generic ;;
    armhf | armel) qemu=qemu-arm ;;
    *) qemu=qemu-${gnu%%-*} ;;
  esac
  echo "env ${prefix:+$prefix }${cpu:+$cpu }$qemu"
}
