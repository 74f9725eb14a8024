# SPDX-License-Identifier: BSL-1.0
# divdc3_c_library(VAR): glibc where the build's C library is glibc, other
# elsewhere (musl, say). Only glibc's loader and static start-up apply
# R_386_IRELATIVE, which the default i386 object's indirect __divdc3 needs;
# elsewhere the plain object stands in its place. Asked of the compiler of
# whichever language the project has enabled, once (cached).
include_guard(GLOBAL)
include(CheckSourceCompiles)
function(divdc3_c_library var)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(C IN_LIST languages)
    set(language C)
  elseif(CXX IN_LIST languages)
    set(language CXX)
  else()
    message(FATAL_ERROR "divdc3: enable C or C++ before asking for divdc3's targets")
  endif()
  check_source_compiles(${language} "#include <limits.h>
#ifndef __GLIBC__
#error not glibc
#endif
int main(void) { return 0; }" DIVDC3_GLIBC)
  if(DIVDC3_GLIBC)
    set(${var} glibc PARENT_SCOPE)
  else()
    set(${var} other PARENT_SCOPE)
  endif()
endfunction()
