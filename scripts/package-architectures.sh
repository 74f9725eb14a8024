# SPDX-License-Identifier: BSL-1.0
# Sourced by the packaging scripts (with the directory of this file in
# $scripts): the Debian architectures that debian/control builds packages
# for, and how this machine reaches each (scripts/architectures.sh says
# where each architecture's libraries come from). debian/control's
# Architecture fields are the table: an architecture added there is built
# and checked like the others.
. "$scripts/architectures.sh"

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

# libraries_of ARCH: native (the build machine's), multiarch (installed by
# apt), unpacked (by scripts/install-deps.sh; debian/rules's build profile
# pkg.divdc3.unpacked), or none (the cross compiler alone).
libraries_of() {
  if [ "$1" = "$(dpkg --print-architecture)" ]; then
    echo native
  elif echo " i386 $multiarch " | grep -q " $1 "; then
    echo multiarch
  elif echo " $unpacked " | grep -q " $1 "; then
    echo unpacked
  else
    echo none
  fi
}

# emulator ARCH: the command that runs a program of a foreign ARCH here.
# Where multiarch installed the architecture's libc6, its own loader goes
# with it; otherwise the cross toolchain's (a loader of one build with the
# C library of another can fail at once: ppc64el's stack guard does).
emulator() {
  gnu=$(triplet "$1")
  loader=QEMU_LD_PREFIX=/usr/$gnu cpu=""
  [ "$(libraries_of "$1")" = multiarch ] && loader=""
  case $1 in
    ppc64el) qemu=qemu-ppc64le ;;
    # qemu's default MIPS64 model keeps no rounding mode and no flag.
    mips64el) qemu=qemu-mips64el cpu=QEMU_CPU=MIPS64R2-generic ;;
    armhf | armel) qemu=qemu-arm ;;
    *) qemu=qemu-${gnu%%-*} ;;
  esac
  echo "env ${loader:+$loader }${cpu:+$cpu }$qemu"
}
