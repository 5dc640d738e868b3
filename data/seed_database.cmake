# Builds the seed database kelolocal.sqlite from its readable source, beside
# the programs (bin/data/, where the program looks for its data copy).
find_program(KELO_SQLITE3_TOOL sqlite3 REQUIRED)

set(kelo_seed_source "${CMAKE_CURRENT_SOURCE_DIR}/kelolocal.sql")
set(kelo_seed_database "${CMAKE_BINARY_DIR}/bin/data/kelolocal.sqlite")

add_custom_command(
  OUTPUT "${kelo_seed_database}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/bin/data"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${kelo_seed_database}.tmp"
  COMMAND "${KELO_SQLITE3_TOOL}" -bail "${kelo_seed_database}.tmp" ".read '${kelo_seed_source}'"
  COMMAND "${CMAKE_COMMAND}" -E rename "${kelo_seed_database}.tmp" "${kelo_seed_database}"
  DEPENDS "${kelo_seed_source}"
  COMMENT "Building the seed database kelolocal.sqlite"
  VERBATIM)
add_custom_target(kelo_seed_database ALL DEPENDS "${kelo_seed_database}")

# Where the seed is, for the installer's payload and for tests.
set_property(GLOBAL PROPERTY KELO_SEED_DATABASE "${kelo_seed_database}")
if(TARGET kelo_core_local_db_seed_test)
  add_dependencies(kelo_core_local_db_seed_test kelo_seed_database)
  target_compile_definitions(kelo_core_local_db_seed_test PRIVATE KELO_SEED_DATABASE="${kelo_seed_database}")
endif()
