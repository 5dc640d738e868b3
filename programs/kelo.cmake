# The box program, kelo-box: the search box and everything behind it.
kelo_program(kelo_box
  SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/kelo/main.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/kelo/links.cpp"
  LIBS kelo_ui kelo_query kelo_net kelo_core kelo_toolkit kelo_http kelo_sysinfo kelo_win32)
set_target_properties(kelo_box PROPERTIES OUTPUT_NAME kelo-box)
# The layouts are resources of the program; its pictures lie beside it in skin\.
kelo_embed_resources(kelo_box "${CMAKE_SOURCE_DIR}/skin/kelo/kelo.manifest")
# The program's data beside it: default.zq, data\kelolocal.sqlite and the skin pictures.
foreach(data_target kelo_default_settings kelo_seed_database kelo_skin)
  if(TARGET ${data_target})
    add_dependencies(kelo_box ${data_target})
  endif()
endforeach()
# kelo, the program that is started: it hands a second start to the running box
# or becomes the box program. It links the base libraries only, so that a second
# start loads no display, font or database library.
kelo_program(kelo
  SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/kelo/front.cpp"
  LIBS kelo_core_base kelo_win32_base)
add_dependencies(kelo kelo_box)

# Tests of the program and its box (tests/programs/), with the application object's
# test environment of tests/core/.
set(kelo_program_test_libs kelo_ui kelo_query kelo_net kelo_core kelo_toolkit kelo_http kelo_sysinfo kelo_win32 kelo_peer)
if(TARGET kelo_core_testlib)
  list(PREPEND kelo_program_test_libs kelo_core_testlib)
endif()
kelo_folder_tests(kelo_programs programs ${kelo_program_test_libs})
if(TARGET kelo_programs_testlib)
  target_compile_definitions(kelo_programs_testlib PRIVATE KELO_PROGRAM="$<TARGET_FILE:kelo>"
    KELO_BOX_PROGRAM="$<TARGET_FILE:kelo_box>")
endif()
file(GLOB kelo_program_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/programs/*_test.cpp")
foreach(t IN LISTS kelo_program_tests)
  get_filename_component(base "${t}" NAME_WE)
  add_dependencies(kelo_programs_${base} kelo kelo_skin)
  kelo_embed_resources(kelo_programs_${base} "${CMAKE_SOURCE_DIR}/skin/kelo/kelo.manifest")
  target_compile_definitions(kelo_programs_${base} PRIVATE KELO_PROGRAM="$<TARGET_FILE:kelo>"
    KELO_BOX_PROGRAM="$<TARGET_FILE:kelo_box>")
endforeach()
# The program's own starts and ends, many of them on a display of their own: over
# a minute and a half under the thread sanitizer.
set_tests_properties(kelo_programs_kelo_instance_test PROPERTIES TIMEOUT 300)
# The windows that talk to the maker's server run against the loopback peer.
foreach(base sign_wnd_test feedback_wnd_test)
  if(TARGET kelo_programs_${base} AND TARGET kelo_net_testlib)
    target_link_libraries(kelo_programs_${base} PRIVATE kelo_net_testlib)
  endif()
endforeach()

# The application object's tests use the seed database as the program's data copy.
get_property(kelo_seed GLOBAL PROPERTY KELO_SEED_DATABASE)
file(GLOB kelo_app_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/core/app*_test.cpp")
foreach(t IN LISTS kelo_app_tests)
  get_filename_component(base "${t}" NAME_WE)
  if(TARGET kelo_core_${base} AND kelo_seed)
    add_dependencies(kelo_core_${base} kelo_seed_database)
    target_compile_definitions(kelo_core_${base} PRIVATE KELO_SEED_DATABASE="${kelo_seed}")
  endif()
endforeach()
