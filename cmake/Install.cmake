# Installs the engine as a library that other CMake projects use with
#   find_package(vessa CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE vessa::vessa_opengl)
# Headers keep their source-tree paths ("engine/logger.h", "engine/proto/level.pb.h").
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(vessa_install_targets)
foreach(target IN ITEMS vessa_proto vessa_core vessa_vulkan vessa_opengl vessa_opengl_gui
                        vessa_level_builder vessa_common)
  if(TARGET ${target})
    list(APPEND vessa_install_targets ${target})
    target_include_directories(${target} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  endif()
endforeach()

# Private link dependencies of static libraries travel with the export.
install(TARGETS ${vessa_install_targets} velorin_warnings
  EXPORT vessaTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/engine/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/engine
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_BINARY_DIR}/gen/engine/proto/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/engine/proto
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/engine/proto/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vessa/proto
  FILES_MATCHING PATTERN "*.proto")

set(vessa_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vessa)
install(EXPORT vessaTargets NAMESPACE vessa:: DESTINATION ${vessa_config_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/vessaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/vessaConfig.cmake
  INSTALL_DESTINATION ${vessa_config_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vessaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vessaConfig.cmake ${CMAKE_BINARY_DIR}/vessaConfigVersion.cmake
  DESTINATION ${vessa_config_dir})
