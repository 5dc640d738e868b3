# The uninstaller: removes kelo, its links and autostart entries, and itself.
kelo_program(uninstall
  SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/uninstaller/main.cpp"
  LIBS kelo_uninstaller)
kelo_embed_uninstaller_skin(uninstall)

# The round trip runs the installed kelo: it waits for both programs.
file(GLOB kelo_uninstaller_round_trips CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/uninstaller/*_test.cpp")
foreach(t IN LISTS kelo_uninstaller_round_trips)
  get_filename_component(base "${t}" NAME_WE)
  if(TARGET kelo_uninstaller_${base})
    add_dependencies(kelo_uninstaller_${base} kelo uninstall)
    target_compile_definitions(kelo_uninstaller_${base} PRIVATE KELO_PROGRAM="$<TARGET_FILE:kelo>"
      UNINSTALL_PROGRAM="$<TARGET_FILE:uninstall>")
  endif()
endforeach()
