# The installer program and its payload: archive 201 (the program folder below
# "Tarnel/"), archive 202 (the per-user start files) and resource 169 (default.zq),
# packed by make_payload and embedded with the layouts and pictures.
get_property(kelo_seed GLOBAL PROPERTY KELO_SEED_DATABASE)
get_property(kelo_defaults GLOBAL PROPERTY KELO_DEFAULT_SETTINGS)
set(KELO_PAYLOAD_DIR "${CMAKE_BINARY_DIR}/payload")
set(kelo_program_zip "${KELO_PAYLOAD_DIR}/program.zip")
set(kelo_user_zip "${KELO_PAYLOAD_DIR}/user.zip")
set(kelo_installer_skin "${CMAKE_SOURCE_DIR}/skin/installer")

add_custom_command(
  OUTPUT "${kelo_program_zip}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELO_PAYLOAD_DIR}"
  COMMAND make_payload "${kelo_program_zip}"
          "Tarnel/kelo=$<TARGET_FILE:kelo>"
          "Tarnel/uninstall=$<TARGET_FILE:uninstall>"
          "Tarnel/default.zq=${kelo_defaults}"
          "Tarnel/data/kelolocal.sqlite=${kelo_seed}"
          "Tarnel/kelo.png=${KELO_INSTALLER_PICTURES_DIR}/kelo.png"
          "Tarnel/skin/=${CMAKE_SOURCE_DIR}/skin/common"
  DEPENDS make_payload kelo uninstall kelo_default_settings kelo_seed_database kelo_installer_pictures
          "${CMAKE_SOURCE_DIR}/skin/common/zq_wnd_bk.png"
  COMMENT "Packing the installer's program archive"
  VERBATIM)
add_custom_command(
  OUTPUT "${kelo_user_zip}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELO_PAYLOAD_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${KELO_PAYLOAD_DIR}/zestUser.zq"
  COMMAND make_payload "${kelo_user_zip}"
          "Tarnel/zestUser.zq=${KELO_PAYLOAD_DIR}/zestUser.zq"
          "Tarnel/data/kelolocal.sqlite=${kelo_seed}"
          "Tarnel/default.zq=${kelo_defaults}"
          "Tarnel/plugin/sample.sou=${CMAKE_SOURCE_DIR}/installer/payload/sample.sou"
  DEPENDS make_payload kelo_default_settings kelo_seed_database "${CMAKE_SOURCE_DIR}/installer/payload/sample.sou"
  COMMENT "Packing the installer's per-user archive"
  VERBATIM)
add_custom_command(
  OUTPUT "${KELO_PAYLOAD_DIR}/default.zq"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELO_PAYLOAD_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${kelo_defaults}" "${KELO_PAYLOAD_DIR}/default.zq"
  DEPENDS kelo_default_settings
  VERBATIM)
add_custom_target(kelo_installer_payload DEPENDS "${kelo_program_zip}" "${kelo_user_zip}" "${KELO_PAYLOAD_DIR}/default.zq")

kelo_program(installer
  SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/installer/main.cpp"
  LIBS kelo_installer kelo_ui kelo_core kelo_toolkit kelo_win32)
add_dependencies(installer kelo_installer_payload)
kelo_embed_resources(installer "${kelo_installer_skin}/installer.manifest")
set_property(GLOBAL PROPERTY KELO_INSTALLER_PAYLOAD_DIR "${KELO_PAYLOAD_DIR}")

# The installer's tests get its resources (the payload included); the end-to-end
# run installs the real kelo from them.
file(GLOB kelo_installer_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/installer/*_test.cpp")
foreach(t IN LISTS kelo_installer_tests)
  get_filename_component(base "${t}" NAME_WE)
  if(TARGET kelo_installer_${base})
    add_dependencies(kelo_installer_${base} kelo_installer_payload)
    kelo_embed_resources(kelo_installer_${base} "${kelo_installer_skin}/installer.manifest")
  endif()
endforeach()
