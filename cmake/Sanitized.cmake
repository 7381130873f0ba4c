# swf_sanitized: the engine built once more with the address and undefined-behaviour sanitizers
# (float-to-integer overflow included), for the engine's unit tests and the fuzz regressions, so
# that a stray read or write or an undefined conversion fails a test instead of passing unseen.
# FS_SANITIZED_ENGINE names the engine library those tests link: swf_sanitized, or swf itself in
# the fuzzing build (every library is sanitized there) and where the compiler has no sanitizers.
set(FS_SANITIZE_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
set(FS_SANITIZED_ENGINE swf)
if(NOT WIN32 AND NOT FLASHSAVER_FUZZ)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=address,undefined")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=address,undefined")
  check_cxx_source_compiles("int main() { return 0; }" FS_HAVE_SANITIZERS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(FS_HAVE_SANITIZERS)
    # The same sources, definitions and libraries as the engine itself.
    get_target_property(_swf_sources swf SOURCES)
    get_target_property(_swf_source_dir swf SOURCE_DIR)
    list(TRANSFORM _swf_sources PREPEND "${_swf_source_dir}/" REGEX "^[^/]")
    add_library(swf_sanitized STATIC EXCLUDE_FROM_ALL ${_swf_sources})
    target_include_directories(swf_sanitized PRIVATE $<TARGET_PROPERTY:swf,INCLUDE_DIRECTORIES>
      PUBLIC $<TARGET_PROPERTY:swf,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(swf_sanitized PRIVATE $<TARGET_PROPERTY:swf,COMPILE_DEFINITIONS>)
    target_link_libraries(swf_sanitized PRIVATE $<TARGET_PROPERTY:swf,LINK_LIBRARIES>)
    target_compile_options(swf_sanitized PUBLIC ${FS_SANITIZE_FLAGS} -O1 -g)
    target_link_options(swf_sanitized PUBLIC ${FS_SANITIZE_FLAGS})
    set(FS_SANITIZED_ENGINE swf_sanitized)
  endif()
endif()
