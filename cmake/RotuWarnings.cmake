# Warnings for the project's own targets. Third-party headers come in as SYSTEM includes.
add_library(rotu_warnings INTERFACE)
target_compile_options(rotu_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Wformat=2)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # -Wrestrict, -Wstringop-overread: GCC 12 reports false positives inside libstdc++ at -O3
  # (GCC bugs 105329, 106199).
  target_compile_options(rotu_warnings INTERFACE -Wduplicated-cond -Wlogical-op -Wno-restrict
    -Wno-stringop-overread)
endif()
option(ROTU_WERROR "Treat warnings as errors (the tests and CI turn it on)" OFF)
if(ROTU_WERROR)
  target_compile_options(rotu_warnings INTERFACE -Werror)
endif()
