# SPDX-License-Identifier: BSL-1.0
# Debian packages and the source tarball, made by CPack from a build
# configured with the deb preset (scripts/package.sh does all of it):
#   libdivdc3-dev  header, object, archive, pkg-config file, CMake package
#   cdiv           the tool and its manual page
# Both install under /usr, the libraries in Debian's multiarch directory.

option(DIVDC3_DEBIAN_PACKAGES "Install the Debian packages' documentation files too" OFF)
set(DIVDC3_MAINTAINER "divdc3 developers <divdc3@example.org>"
  CACHE STRING "The Maintainer field of the Debian packages: a name and an address")

set(DIVDC3_DEV_PACKAGE libdivdc3-dev)
set(DIVDC3_TOOL_PACKAGE cdiv)

# Per package, the two files Debian's policy asks for in its doc
# directory: the copyright file, and the changelog (gzip -9n, so that the
# packages build the same bits twice).
if(DIVDC3_DEBIAN_PACKAGES)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")   # an empty line is a lone dot
  string(REPLACE "\n" "\n " license "${license}")
  set(DIVDC3_LICENSE_TEXT " ${license}")
  set(DIVDC3_LICENSE_NAME "other")
  configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
  string(TIMESTAMP DIVDC3_RELEASE_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
  foreach(component dev tool)
    string(TOUPPER ${component} upper)
    set(PACKAGE ${DIVDC3_${upper}_PACKAGE})
    configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/doc/${PACKAGE}/changelog @ONLY)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/${PACKAGE}/changelog.gz
      COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/doc/${PACKAGE}/changelog > ${PROJECT_BINARY_DIR}/doc/${PACKAGE}/changelog.gz
      DEPENDS ${PROJECT_BINARY_DIR}/doc/${PACKAGE}/changelog)
    add_custom_target(${PACKAGE}_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/${PACKAGE}/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/doc/${PACKAGE}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PACKAGE} COMPONENT ${component})
  endforeach()
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(deb_architecture i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(deb_architecture amd64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL aarch64)
  set(deb_architecture arm64)
else()
  set(deb_architecture ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_PACKAGE_NAME divdc3)
set(CPACK_PACKAGE_VENDOR "the divdc3 developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL dev tool)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DIVDC3_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${DIVDC3_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# Nothing at run time: the object is linked into the user's program.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "")
set(CPACK_COMPONENT_DEV_DESCRIPTION "complex double division (__divdc3), exact to the bit
__divdc3 divides one double-precision complex number by another, as
compilers call it for / on double _Complex and std::complex<double>. It
uses Smith's method with every intermediate in the x87 80-bit extended
format and recovers the infinite and zero quotients of ISO C Annex G.
Results are exact to the bit under every rounding mode and x87 precision
control, signed zeros, NaN payloads and the status flags included.
.
This package holds the routine as a position-independent object and a
static archive to link into programs and shared objects, its header, a
pkg-config file and a CMake package.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ${DIVDC3_TOOL_PACKAGE})
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION math)
set(CPACK_DEBIAN_TOOL_PACKAGE_SHLIBDEPS ON)   # the C and C++ runtime libraries cdiv links
set(CPACK_COMPONENT_TOOL_DESCRIPTION "show how __divdc3 divides two complex numbers
cdiv divides (a + bi) by (c + di) with divdc3's exact complex division
routine under any rounding mode and x87 precision control, and prints each
part of the quotient in decimal, as a hex float and as its bit pattern,
with the IEEE status flags that the division raised. A batch mode reads and
writes bit patterns, for scripts and test vectors.")

# The source tarball: the source tree without its build trees and the
# repository, the patterns anchored at the tree (it may itself lie below a
# directory named build).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME divdc3-${PROJECT_VERSION})
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" tree "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${tree}/build/" "^${tree}/\\\\.git/" "^${tree}/\\\\.git$")

include(CPack)
