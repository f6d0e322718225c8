# Warnings are on and treated as errors for our own code. Generated code
# (protoc, gRPC) and third-party sources do not use this.
option(VELORIN_WERROR "Treat warnings as errors" ON)

add_library(velorin_warnings INTERFACE)
# GCC's -Wshadow=local is spelt differently by clang (the fuzz build).
target_compile_options(velorin_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>
  $<$<BOOL:${VELORIN_WERROR}>:-Werror>)
