# The application manifest of a Windows program other than the launcher window, which carries its
# own with its icon and version (src/shell/webview2/launcher.manifest). Nothing on other systems.
if(WIN32)
  enable_language(RC)
endif()

function(frostmarch_program_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(FROSTMARCH_PROGRAM ${target})
  set(FROSTMARCH_PROGRAM_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${FROSTMARCH_PROGRAM_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${resource} @ONLY)
  set_source_files_properties(${resource} PROPERTIES OBJECT_DEPENDS ${FROSTMARCH_PROGRAM_MANIFEST})
  target_sources(${target} PRIVATE ${resource})
endfunction()
