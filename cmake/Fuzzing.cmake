# velmor_add_fuzzer(<target> SOURCES <files...> [LIBRARIES <libs...>] CORPUS <seed folder>)
#
# libFuzzer targets live beside the parsers they feed and exist only in a
# fuzzing build (clang, -DVELMOR_FUZZ=ON; scripts/fuzz makes one in
# build/fuzz). Each writes fuzzers/<target>.fuzz naming its binary and seed
# corpus, from which scripts/fuzz finds what to run. `--target fuzzers` builds all.

option(VELMOR_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(VELMOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELMOR_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzzers)
endif()

function(velmor_add_fuzzer target)
  if(NOT VELMOR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${target})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers/${target}.fuzz
       CONTENT "$<TARGET_FILE:${target}>\n${ARG_CORPUS}\n")
endfunction()
