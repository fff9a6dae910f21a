# Build-wide settings: warnings, sanitizers, the stage tree.

set(VELMOR_SANITIZE "address,undefined" CACHE STRING
    "Sanitizers to build with: address,undefined | thread | none")
set_property(CACHE VELMOR_SANITIZE PROPERTY STRINGS "address,undefined" "thread" "none")

add_compile_options(-Wall -Wextra)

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
