# zlib and libjpeg as imported targets with the same names in every build:
#   fs::zlib, fs::jpeg, fs::lzma and fs::mpg123 (on Windows the last three are built by
#   scripts/build-deps).
if(WIN32)
  find_library(FS_ZLIB_LIB NAMES libz.a z REQUIRED)
  find_path(FS_ZLIB_INC zlib.h REQUIRED)
  add_library(fs::zlib STATIC IMPORTED GLOBAL)
  set_target_properties(fs::zlib PROPERTIES IMPORTED_LOCATION "${FS_ZLIB_LIB}"
    INTERFACE_INCLUDE_DIRECTORIES "${FS_ZLIB_INC}")

  set(_deps "${FLASHSAVER_DEPS_DIR}/${FLASHSAVER_TARGET}")
  if(NOT EXISTS "${_deps}/lib/libjpeg.a")
    message(FATAL_ERROR "libjpeg for ${FLASHSAVER_TARGET} is missing: run scripts/build-deps")
  endif()
  add_library(fs::jpeg STATIC IMPORTED GLOBAL)
  set_target_properties(fs::jpeg PROPERTIES IMPORTED_LOCATION "${_deps}/lib/libjpeg.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include")

  if(NOT EXISTS "${_deps}/lib/liblzma.a")
    message(FATAL_ERROR "liblzma for ${FLASHSAVER_TARGET} is missing: run scripts/build-deps")
  endif()
  add_library(fs::lzma STATIC IMPORTED GLOBAL)
  # Without LZMA_API_STATIC the header declares the functions as imported from a DLL.
  set_target_properties(fs::lzma PROPERTIES IMPORTED_LOCATION "${_deps}/lib/liblzma.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include" INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC)

  if(NOT EXISTS "${_deps}/lib/libmpg123.a")
    message(FATAL_ERROR "libmpg123 for ${FLASHSAVER_TARGET} is missing: run scripts/build-deps")
  endif()
  add_library(fs::mpg123 STATIC IMPORTED GLOBAL)
  set_target_properties(fs::mpg123 PROPERTIES IMPORTED_LOCATION "${_deps}/lib/libmpg123.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_deps}/include" INTERFACE_LINK_LIBRARIES shlwapi)
else()
  find_package(ZLIB REQUIRED)
  add_library(fs::zlib INTERFACE IMPORTED GLOBAL)
  target_link_libraries(fs::zlib INTERFACE ZLIB::ZLIB)
  find_package(JPEG REQUIRED)
  add_library(fs::jpeg INTERFACE IMPORTED GLOBAL)
  target_link_libraries(fs::jpeg INTERFACE JPEG::JPEG)
  find_package(LibLZMA REQUIRED)
  add_library(fs::lzma INTERFACE IMPORTED GLOBAL)
  target_link_libraries(fs::lzma INTERFACE LibLZMA::LibLZMA)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FS_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
  add_library(fs::mpg123 INTERFACE IMPORTED GLOBAL)
  target_link_libraries(fs::mpg123 INTERFACE PkgConfig::FS_MPG123)
endif()
