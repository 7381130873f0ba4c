# GoogleTest from Debian's sources, built with the project's compiler so that the same unit tests
# run natively and, cross-built, under wine64.
set(FS_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${FS_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

if(WIN32 AND FLASHSAVER_TARGET STREQUAL "win64")
  # Windows programs run under wine64 in the session that scripts/with-wine sets up.
  set(FS_RUN_WINDOWS ON)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/scripts/wine-run")
endif()

# fs_add_gtest(NAME SOURCES src... LIBS lib...): one test program, one ctest entry.
# Built in every build; run natively, and under wine64 in the x86_64 Windows build.
function(fs_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  if(NOT WIN32 OR FS_RUN_WINDOWS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()
