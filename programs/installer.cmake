# The installer program and its payload: archive 201 (the program folder below
# "Tarnel/"), archive 202 (the per-user start files) and resource 169 (default.zq),
# packed by make_payload and embedded with the layouts and pictures.
get_property(kelo_seed GLOBAL PROPERTY KELO_SEED_DATABASE)
get_property(kelo_defaults GLOBAL PROPERTY KELO_DEFAULT_SETTINGS)
set(KELO_PAYLOAD_DIR "${CMAKE_BINARY_DIR}/payload")
set(kelo_program_zip "${KELO_PAYLOAD_DIR}/program.zip")
set(kelo_user_zip "${KELO_PAYLOAD_DIR}/user.zip")
set(kelo_installer_skin "${CMAKE_SOURCE_DIR}/skin/installer")

get_property(kelo_skin_folder GLOBAL PROPERTY KELO_SKIN_FOLDER)
# kelo finds its pictures in the skin folder beside it: the whole drawn skin goes along.
set(kelo_program_entries
  "Tarnel/kelo=$<TARGET_FILE:kelo>"
  "Tarnel/kelo-box=$<TARGET_FILE:kelo_box>"
  "Tarnel/uninstall=$<TARGET_FILE:uninstall>"
  "Tarnel/default.zq=${kelo_defaults}"
  "Tarnel/data/kelolocal.sqlite=${kelo_seed}"
  "Tarnel/kelo.png=${KELO_INSTALLER_PICTURES_DIR}/kelo.png"
  "Tarnel/skin/=${kelo_skin_folder}")
add_custom_command(
  OUTPUT "${kelo_program_zip}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELO_PAYLOAD_DIR}"
  COMMAND make_payload "${kelo_program_zip}" ${kelo_program_entries}
  DEPENDS make_payload kelo kelo_box uninstall kelo_default_settings kelo_seed_database kelo_installer_pictures
          kelo_skin "${CMAKE_BINARY_DIR}/generated/skin.stamp"
  COMMENT "Packing the installer's program archive"
  VERBATIM)
# The names of the program archive, which the uninstaller carries: an installation
# older than its manifest is removed only when it holds nothing else. The single
# files are not read for it (the uninstaller is one of them).
set(kelo_program_names)
foreach(entry IN LISTS kelo_program_entries)
  if(entry MATCHES "^([^=]*[^/=])=")
    list(APPEND kelo_program_names "${CMAKE_MATCH_1}=")
  else()
    list(APPEND kelo_program_names "${entry}")
  endif()
endforeach()
add_custom_command(
  OUTPUT "${KELO_PAYLOAD_LIST}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELO_PAYLOAD_DIR}"
  COMMAND make_payload --list "${KELO_PAYLOAD_LIST}" ${kelo_program_names}
  DEPENDS make_payload kelo_skin "${CMAKE_BINARY_DIR}/generated/skin.stamp"
  COMMENT "Listing the installer's program archive"
  VERBATIM)
add_custom_target(kelo_payload_list DEPENDS "${KELO_PAYLOAD_LIST}")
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
