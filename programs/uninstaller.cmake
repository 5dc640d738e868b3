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
      KELO_BOX_PROGRAM="$<TARGET_FILE:kelo_box>" UNINSTALL_PROGRAM="$<TARGET_FILE:uninstall>")
  endif()
endforeach()

# The real installer clicked through in a process of its own, for the round trip.
if(TARGET kelo_installer AND TARGET kelo_installer_testlib)
  add_executable(install_by_clicks "${CMAKE_SOURCE_DIR}/tests/uninstaller/install_by_clicks/install_by_clicks.cpp")
  kelo_target_defaults(install_by_clicks)
  target_link_libraries(install_by_clicks PRIVATE kelo_installer_testlib kelo_installer kelo_ui kelo_core kelo_toolkit
    kelo_win32 Threads::Threads)
  set_target_properties(install_by_clicks PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${KELO_TEST_BIN_DIR}")
  add_dependencies(install_by_clicks kelo_installer_payload)
  kelo_embed_resources(install_by_clicks "${kelo_installer_skin}/installer.manifest")
  foreach(t kelo_uninstaller_round_trip_test kelo_uninstaller_installed_kelo_test)
    if(TARGET ${t})
      add_dependencies(${t} install_by_clicks)
    endif()
  endforeach()
endif()
