# Build tool: the readable default-settings source -> the scrambled default.zq.
add_executable(make_default_settings "${CMAKE_CURRENT_SOURCE_DIR}/make_default_settings.cpp")
kelo_target_defaults(make_default_settings)
target_link_libraries(make_default_settings PRIVATE kelo_core)
set_target_properties(make_default_settings PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
