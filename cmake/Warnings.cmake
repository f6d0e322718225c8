# Warnings are on and treated as errors for our own code. Generated code
# (protoc, gRPC) and third-party sources do not use this.
option(VELORIN_WERROR "Treat warnings as errors" ON)

add_library(velorin_warnings INTERFACE)
target_compile_options(velorin_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
  $<$<BOOL:${VELORIN_WERROR}>:-Werror>)
