# velmor_add_bundle(<target>
#   EXTENSION <bundle|plugin|driver|kext>
#   DESTINATION <folder below the stage root, e.g. "Library/Audio/Plug-Ins/HAL">
#   IDENTIFIER <CFBundleIdentifier>
#   [NAME <bundle and executable name, default: target>]
#   [INFO_KEYS <file: further Info.plist keys, an XML fragment of <key>/<value> pairs>]
#   [EXPORTS <further symbols the executable exports; C++ names demangled, as
#            "Class::member" or "function(argument types)">]
#   [RESOURCES <files copied into Contents/Resources>]
#   [TEST]
#   SOURCES <files...> [LIBRARIES <libs...>])
#
# Builds <stage>/<DESTINATION>/<NAME>.<EXTENSION>/ with Contents/Info.plist,
# Contents/MacOS/<NAME> (an ELF shared object) and Contents/Resources/. The
# stage is the product's install tree (VELMOR_STAGE_DIR), or with TEST a tree
# of the tests' own (VELMOR_TEST_STAGE_DIR), so that a bundle made only for
# tests is never found installed when the system runs. Test bundles take
# identifiers beginning "com.velmor.tests.".
# The executable is built with hidden visibility, exports only the factory
# functions its Info.plist names under CFPlugInFactories and EXPORTS, and binds
# its own symbols to itself (-Bsymbolic), so bundles loaded with RTLD_LOCAL that
# define the same names each keep their own code and data.

set(VELMOR_INFO_PLIST_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/Info.plist.in)

# velmor_application_bundle(<bundle folder> NAME <name> IDENTIFIER <id>
#   [VERSION <version, default: the project's>] [EXTRA_KEYS <Info.plist key/value text>])
#
# Writes an application bundle's Contents/Info.plist (package type APPL) and
# makes its Contents/MacOS and Contents/Resources folders; the executable is
# built into Contents/MacOS by its own target.
function(velmor_application_bundle bundle_dir)
  cmake_parse_arguments(ARG "" "NAME;IDENTIFIER;VERSION;EXTRA_KEYS" "" ${ARGN})
  set(BUNDLE_NAME ${ARG_NAME})
  set(BUNDLE_IDENTIFIER ${ARG_IDENTIFIER})
  set(BUNDLE_PACKAGE_TYPE APPL)
  set(BUNDLE_EXTRA_KEYS "${ARG_EXTRA_KEYS}")
  if(ARG_VERSION)
    set(PROJECT_VERSION ${ARG_VERSION})
  endif()
  configure_file(${VELMOR_INFO_PLIST_TEMPLATE} ${bundle_dir}/Contents/Info.plist @ONLY)
  file(MAKE_DIRECTORY ${bundle_dir}/Contents/MacOS ${bundle_dir}/Contents/Resources)
endfunction()

function(velmor_version_script out)
  set(c_names "")
  set(cxx_names "")
  foreach(sym IN LISTS ARGN)
    if(sym MATCHES "::" OR sym MATCHES "\\(")
      string(APPEND cxx_names "      \"${sym}\";\n")
    else()
      string(APPEND c_names "    ${sym};\n")
    endif()
  endforeach()
  set(text "{\n  global:\n${c_names}")
  if(cxx_names)
    string(APPEND text "    extern \"C++\" {\n${cxx_names}    };\n")
  endif()
  string(APPEND text "  local: *;\n};\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()

# The function names of "<key>factory UUID</key><string>name</string>" pairs.
function(velmor_factory_functions out keys)
  set(hex "[0-9A-Fa-f]+")
  string(REGEX MATCHALL "<key>${hex}-${hex}-${hex}-${hex}-${hex}</key>[ \t\r\n]*<string>[A-Za-z_][A-Za-z0-9_]*</string>"
         pairs "${keys}")
  set(names "")
  foreach(pair IN LISTS pairs)
    string(REGEX REPLACE ".*<string>([A-Za-z0-9_]+)</string>" "\\1" name "${pair}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(velmor_add_bundle target)
  cmake_parse_arguments(ARG "TEST" "NAME;EXTENSION;DESTINATION;IDENTIFIER;INFO_KEYS"
                        "EXPORTS;RESOURCES;SOURCES;LIBRARIES" ${ARGN})
  foreach(required EXTENSION DESTINATION IDENTIFIER SOURCES)
    if(NOT ARG_${required})
      message(FATAL_ERROR "velmor_add_bundle(${target}): ${required} is required")
    endif()
  endforeach()
  if(NOT ARG_NAME)
    set(ARG_NAME ${target})
  endif()

  set(bundle_path ${ARG_DESTINATION}/${ARG_NAME}.${ARG_EXTENSION})
  if(ARG_TEST)
    set(bundle_dir ${VELMOR_TEST_STAGE_DIR}/${bundle_path})
    # A build tree from before test bundles had their own stage holds a copy.
    file(REMOVE_RECURSE ${VELMOR_STAGE_DIR}/${bundle_path})
  else()
    set(bundle_dir ${VELMOR_STAGE_DIR}/${bundle_path})
  endif()
  set(contents ${bundle_dir}/Contents)
  file(MAKE_DIRECTORY ${contents}/MacOS ${contents}/Resources)

  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_NAME}
    PREFIX ""
    SUFFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${contents}/MacOS
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  # Info.plist: the common keys, then the bundle's own.
  set(BUNDLE_NAME ${ARG_NAME})
  set(BUNDLE_IDENTIFIER ${ARG_IDENTIFIER})
  set(BUNDLE_PACKAGE_TYPE "BNDL")
  if(ARG_EXTENSION STREQUAL "kext")
    set(BUNDLE_PACKAGE_TYPE "KEXT")
  endif()
  set(BUNDLE_EXTRA_KEYS "")
  if(ARG_INFO_KEYS)
    file(READ ${ARG_INFO_KEYS} extra)
    string(CONFIGURE "${extra}" BUNDLE_EXTRA_KEYS @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_INFO_KEYS})
  endif()
  configure_file(${VELMOR_INFO_PLIST_TEMPLATE} ${contents}/Info.plist @ONLY)

  velmor_factory_functions(factories "${BUNDLE_EXTRA_KEYS}")
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  velmor_version_script(${version_script} ${factories} ${ARG_EXPORTS})
  target_link_options(${target} PRIVATE
    -Wl,-Bsymbolic -Wl,--no-undefined -Wl,--version-script=${version_script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})

  foreach(resource IN LISTS ARG_RESOURCES)
    get_filename_component(resource_name ${resource} NAME)
    configure_file(${resource} ${contents}/Resources/${resource_name} COPYONLY)
  endforeach()

  set_target_properties(${target} PROPERTIES VELMOR_BUNDLE_DIR ${bundle_dir})
endfunction()
