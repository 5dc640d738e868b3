# Durability check (run by hand, never by the test command): a saving process is
# killed at random instants and what it left on disk is checked.
add_executable(durability_check "${CMAKE_CURRENT_SOURCE_DIR}/durability_check.cpp")
kelo_target_defaults(durability_check)
target_link_libraries(durability_check PRIVATE kelo_core PkgConfig::KELO_SQLITE)
set_target_properties(durability_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
