# Build tool: packs the installer's payload archives with minizip.
add_executable(make_payload "${CMAKE_CURRENT_SOURCE_DIR}/make_payload.cpp")
kelo_target_defaults(make_payload)
target_link_libraries(make_payload PRIVATE PkgConfig::KELO_MINIZIP)
set_target_properties(make_payload PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
