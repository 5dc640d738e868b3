# Build tool: draws the pictures of kelo's windows into bin/skin, beside the program,
# where the layouts' "skin\..." names find them.
add_executable(make_skin "${CMAKE_CURRENT_SOURCE_DIR}/make_skin.cpp")
kelo_target_defaults(make_skin)
target_link_libraries(make_skin PRIVATE PkgConfig::KELO_CAIRO PkgConfig::KELO_JSONCPP)
set_target_properties(make_skin PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")

set(kelo_skin_folder "${CMAKE_BINARY_DIR}/bin/skin")
set(kelo_skin_stamp "${CMAKE_BINARY_DIR}/generated/skin.stamp")
# The program's icons are also its resources (skin/kelo/kelo.manifest).
set(KELO_ICON_DIR "${kelo_skin_folder}/icons" CACHE INTERNAL "")
add_custom_command(
  OUTPUT "${kelo_skin_stamp}"
  BYPRODUCTS "${KELO_ICON_DIR}/kelo_128.png" "${KELO_ICON_DIR}/kelo_131.png"
  # Drawn with a fixed font set, so that the pictures are the same on every machine
  # (the picture tests compare windows showing them with references kept in the tree).
  COMMAND "${CMAKE_COMMAND}" -E env --unset=FONTCONFIG_PATH --unset=FONTCONFIG_SYSROOT --unset=PANGOCAIRO_BACKEND
          "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tools/picture_fonts.conf"
          $<TARGET_FILE:make_skin> "${CMAKE_SOURCE_DIR}/data/default_settings.txt" "${CMAKE_SOURCE_DIR}/skin/common/zq_wnd_bk.png"
          "${kelo_skin_folder}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${kelo_skin_stamp}"
  DEPENDS make_skin "${CMAKE_SOURCE_DIR}/data/default_settings.txt" "${CMAKE_SOURCE_DIR}/skin/common/zq_wnd_bk.png"
          "${CMAKE_SOURCE_DIR}/tools/picture_fonts.conf"
  COMMENT "Drawing the skin pictures"
  VERBATIM)
add_custom_target(kelo_skin ALL DEPENDS "${kelo_skin_stamp}")
set_property(GLOBAL PROPERTY KELO_SKIN_FOLDER "${kelo_skin_folder}")
