# vexo_exports(<target> <exports-file>)
# Limits a shared library's dynamic symbols to the names listed in the exports
# file (one per line) and registers the library for the export-list test
# (unless it belongs to tests that are built but not run).
function(vexo_exports target exports)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
  file(STRINGS "${exports}" names REGEX "^[A-Za-z_]")
  set(body "{\n  global:\n")
  foreach(name IN LISTS names)
    string(APPEND body "    ${name};\n")
  endforeach()
  string(APPEND body "  local: *;\n};\n")
  file(WRITE "${script}" "${body}")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${script}" "-Wl,--no-undefined")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}" "${exports}")
  if(NOT VEXO_TESTS_BUILD_ONLY)
    set_property(GLOBAL APPEND PROPERTY VEXO_EXPORTED_LIBRARIES "${target}|${exports}")
  endif()
endfunction()
