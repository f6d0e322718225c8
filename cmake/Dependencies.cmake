# Every third-party dependency comes from a Debian package (scripts/setup.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Protobuf REQUIRED)
find_package(gRPC CONFIG REQUIRED)
find_program(VELORIN_GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED)

find_package(fmt CONFIG REQUIRED)
find_package(spdlog CONFIG REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(GLEW REQUIRED)
find_package(tinyobjloader CONFIG REQUIRED)
find_package(muparser CONFIG REQUIRED)
find_package(Vulkan REQUIRED)

# stb: Debian ships the implementations compiled into libstb.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)

if(VELORIN_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
  include(GoogleTest)
endif()
if(VELORIN_BUILD_BENCHMARKS)
  find_package(benchmark CONFIG REQUIRED)
endif()
