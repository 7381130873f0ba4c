# The libraries as imported targets with the same names in every build:
#   fs::zlib, fs::jpeg, fs::lzma and fs::mpg123 (on Windows the last three are built by
#   scripts/build-deps).
if(WIN32)
  find_library(FS_ZLIB_LIB NAMES libz.a z REQUIRED)
  find_path(FS_ZLIB_INC zlib.h REQUIRED)
  add_library(fs::zlib STATIC IMPORTED GLOBAL)
  set_target_properties(fs::zlib PROPERTIES IMPORTED_LOCATION "${FS_ZLIB_LIB}"
    INTERFACE_INCLUDE_DIRECTORIES "${FS_ZLIB_INC}")

  # fs_cross_library(TARGET FILE [property value...]): a static library of build/deps/<target>.
  function(fs_cross_library target file)
    set(dir "${FLASHSAVER_DEPS_DIR}/${FLASHSAVER_TARGET}")
    if(NOT EXISTS "${dir}/lib/${file}")
      message(FATAL_ERROR "${file} for ${FLASHSAVER_TARGET} is missing: run scripts/build-deps")
    endif()
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${dir}/lib/${file}"
      INTERFACE_INCLUDE_DIRECTORIES "${dir}/include" ${ARGN})
  endfunction()
  fs_cross_library(fs::jpeg libjpeg.a)
  # Without LZMA_API_STATIC the header declares the functions as imported from a DLL.
  fs_cross_library(fs::lzma liblzma.a INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC)
  fs_cross_library(fs::mpg123 libmpg123.a INTERFACE_LINK_LIBRARIES shlwapi)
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
