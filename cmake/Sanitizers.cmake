# VELORIN_SANITIZE=address,undefined (or thread, for ThreadSanitizer) builds
# everything (our code and the generated protocol code) with those sanitizers.
# Use a separate build directory for it (scripts/build.sh picks build-sanitize/,
# or build-tsan/ for thread).
set(VELORIN_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list; empty for none")
if(VELORIN_SANITIZE)
  add_compile_options(-fsanitize=${VELORIN_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELORIN_SANITIZE})
  # GCC's flow analysis reports false "maybe uninitialized" values inside the
  # standard library once sanitizer checks are inlined (std::regex, std::function).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
