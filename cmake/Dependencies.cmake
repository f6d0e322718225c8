# Every third-party dependency comes from a Debian package (scripts/setup.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Protobuf REQUIRED)
find_package(OpenSSL REQUIRED)
# Unicode character classes, for the names players choose and the log lines that
# quote them.
find_package(ICU REQUIRED COMPONENTS uc)
find_package(gRPC CONFIG REQUIRED)
find_program(VELORIN_GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED)

# The server's metrics endpoint: prometheus-cpp's core (the metric families
# and their text format) and pull (the HTTP exposer, on civetweb).
find_package(prometheus-cpp CONFIG REQUIRED)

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

# Dear ImGui: the library from libimgui-dev. Its SDL2 and OpenGL 3 back ends
# come as sources with the package's examples and are compiled into the GUI
# plugin (engine/opengl/gui).
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
find_path(VELORIN_IMGUI_BACKEND_INCLUDE_DIR imgui_impl_sdl.h
  PATHS ${IMGUI_INCLUDE_DIRS} PATH_SUFFIXES backends NO_DEFAULT_PATH REQUIRED)
set(imgui_backend_sources
  /usr/share/doc/libimgui-dev/examples/backends ${VELORIN_IMGUI_BACKEND_INCLUDE_DIR})
find_file(VELORIN_IMGUI_SDL2_BACKEND imgui_impl_sdl.cpp
  PATHS ${imgui_backend_sources} NO_DEFAULT_PATH REQUIRED)
find_file(VELORIN_IMGUI_OPENGL3_BACKEND imgui_impl_opengl3.cpp
  PATHS ${imgui_backend_sources} NO_DEFAULT_PATH REQUIRED)

# The bold sans font the client's parameters name (fonts-dejavu-core).
find_file(VELORIN_BOLD_FONT DejaVuSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH REQUIRED)

if(VELORIN_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
  include(GoogleTest)
endif()
if(VELORIN_BUILD_BENCHMARKS)
  find_package(benchmark CONFIG REQUIRED)
endif()
