# Build-wide settings: warnings, sanitizers, the stage tree.

set(VELMOR_SANITIZE "address,undefined" CACHE STRING
    "Sanitizers to build with: address,undefined | thread | none")
set_property(CACHE VELMOR_SANITIZE PROPERTY STRINGS "address,undefined" "thread" "none")

add_compile_options(-Wall -Wextra)

# Warnings as errors for every target the tree defines (CI and scripts/test
# turn it on). Dependencies come from Debian and are seen as system headers,
# whose warnings the compiler does not report, so they never fail the build.
option(VELMOR_WERROR "Treat compiler warnings in our own code as errors" OFF)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${VELMOR_WERROR})

# Sources written at build time into the build tree (our tables, Qt's moc
# output and resources) keep their warnings as warnings: what is wrong there
# is mended in the generator.
function(velmor_warnings_stay_in_generated_sources dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      get_target_property(autogen ${target} AUTOGEN_BUILD_DIR)
      if(NOT autogen)
        get_target_property(binary ${target} BINARY_DIR)
        set(autogen "${binary}/${target}_autogen")
      endif()
      list(APPEND sources "${autogen}/mocs_compilation.cpp")
    endif()
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" generated)
      if(generated)
        set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
                     -Wno-error)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    velmor_warnings_stay_in_generated_sources("${subdir}")
  endforeach()
endfunction()
if(VELMOR_WERROR)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
                 velmor_warnings_stay_in_generated_sources ${CMAKE_SOURCE_DIR})
endif()

if(NOT VELMOR_SANITIZE STREQUAL "none")
  add_compile_options(-fsanitize=${VELMOR_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VELMOR_SANITIZE})
  if(VELMOR_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# The staged install tree mirrors the install locations of the deliverables;
# the simulated computer's root points here when the system is run for real.
set(VELMOR_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
file(MAKE_DIRECTORY ${VELMOR_STAGE_DIR})
# Bundles made only for tests are staged apart, in the same layout.
set(VELMOR_TEST_STAGE_DIR ${CMAKE_BINARY_DIR}/test-stage)
file(MAKE_DIRECTORY ${VELMOR_TEST_STAGE_DIR})
