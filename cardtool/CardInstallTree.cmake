# The card stack's install tree: the tool, and in "lib" beside it the front
# library with the libraries it loads from its own folder (the framed
# protocol library, the port library, the photo decoder, the PIN-pad and HSM
# layers) and its settings file.
set(VEXO_CARD_LIBRARIES Cardeon Telvane Quenvo Welkor TelvaneKeyboard TelvaneHsm CACHE INTERNAL "")
set(VEXO_CARD_SETTINGS ${PROJECT_SOURCE_DIR}/card/front/Cardeon.ini CACHE INTERNAL "")

# vexo_card_install_tree(<target> <dir>): assembles the tree in dir at build time.
function(vexo_card_install_tree target dir)
  set(libraries)
  foreach(library IN LISTS VEXO_CARD_LIBRARIES)
    list(APPEND libraries $<TARGET_FILE:${library}>)
  endforeach()
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/lib
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:VexoReadSSCard> ${dir}/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${libraries} ${VEXO_CARD_SETTINGS} ${dir}/lib/
    VERBATIM)
  add_dependencies(${target} VexoReadSSCard ${VEXO_CARD_LIBRARIES})
endfunction()
