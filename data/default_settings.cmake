# The shipped default settings: data/default_settings.txt, turned into the
# scrambled default.zq beside the programs (the program folder's default file,
# which the installer also copies).
set(kelo_default_settings_source "${CMAKE_CURRENT_SOURCE_DIR}/default_settings.txt")
set(kelo_default_settings_file "${CMAKE_BINARY_DIR}/bin/default.zq")

add_custom_command(
  OUTPUT "${kelo_default_settings_file}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/bin"
  COMMAND make_default_settings "${kelo_default_settings_source}" "${kelo_default_settings_file}"
  DEPENDS make_default_settings "${kelo_default_settings_source}"
  COMMENT "Building the default settings default.zq"
  VERBATIM)
add_custom_target(kelo_default_settings ALL DEPENDS "${kelo_default_settings_file}")

# Where the file is, for the installer's payload, the benchmark and tests.
set_property(GLOBAL PROPERTY KELO_DEFAULT_SETTINGS "${kelo_default_settings_file}")
if(TARGET kelo_core_settings_defaults_test)
  add_dependencies(kelo_core_settings_defaults_test kelo_default_settings)
  target_compile_definitions(kelo_core_settings_defaults_test PRIVATE
    KELO_DEFAULT_SETTINGS_FILE="${kelo_default_settings_file}")
endif()
