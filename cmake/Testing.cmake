# velmor_add_test(<target> SOURCES <files...> [LIBRARIES <libs...>] [PREFIX <text>]
#                 [TIMEOUT <seconds>])
#
# One GoogleTest binary; every test case becomes its own ctest entry, so each
# runs in a fresh process. The label is the top-level folder, or the subfolder
# under controller/ ("updater", "device" ...), so `ctest -L <label>` runs one layer.
# PREFIX names the cases of one source built into several binaries apart.
# TIMEOUT (120 s unless given) is per case.

include(GoogleTest)
find_package(GTest REQUIRED)
enable_testing()

function(velmor_test_label out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${rel}")
  list(GET parts 0 label)
  if(label STREQUAL "controller")
    list(GET parts 1 label)
  endif()
  set(${out} ${label} PARENT_SCOPE)
endfunction()

function(velmor_add_test target)
  cmake_parse_arguments(ARG "" "PREFIX;TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  velmor_test_label(label)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${ARG_PREFIX}"
    PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT})
endfunction()

# velmor_add_display_test(<target> [NAME <test name>] [ARGS <arguments...>]
#                         [ENVIRONMENT <NAME=value...>])
#
# A test program run whole as one ctest entry (named after the target unless
# NAME is given) on an X server of its own (scripts/with-xvfb), for windows on
# a real display. Under ThreadSanitizer it runs on Qt's own event dispatcher
# rather than glib's, whose allocator hands memory between threads in ways
# the sanitizer does not see.
function(velmor_add_display_test target)
  cmake_parse_arguments(ARG "" "NAME" "ARGS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${target})
  endif()
  velmor_test_label(label)
  set(environment ${ARG_ENVIRONMENT})
  if(VELMOR_SANITIZE STREQUAL "thread")
    list(APPEND environment QT_NO_GLIB=1)
  endif()
  add_test(NAME ${ARG_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${target}> ${ARG_ARGS})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${label} TIMEOUT 300)
  if(environment)
    set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
