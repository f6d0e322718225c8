# Use ccache when it is installed. The base directory is the source root so that a
# fresh clone in another folder (as CI makes) still hits the cache; the build
# directory is not hashed for the same reason.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(velorin_ccache_launcher
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${velorin_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${velorin_ccache_launcher})
endif()
