# The sample layouts (layouts/*.QRP): in the build tree they are copied to "Reportes" beside each
# program (a portable folder); a system install puts them in share/rotulan/Reportes, from which
# each user's own "Reportes" is seeded.
file(GLOB ROTU_SAMPLE_LAYOUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/layouts/*.QRP)

function(rotu_layouts_beside target)
  get_target_property(folder ${target} BINARY_DIR)
  set(outputs)
  foreach(layout IN LISTS ROTU_SAMPLE_LAYOUTS)
    get_filename_component(name ${layout} NAME)
    add_custom_command(OUTPUT ${folder}/Reportes/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/Reportes
      COMMAND ${CMAKE_COMMAND} -E copy ${layout} ${folder}/Reportes/${name}
      DEPENDS ${layout}
      COMMENT "Sample layout ${name} beside ${target}")
    list(APPEND outputs ${folder}/Reportes/${name})
  endforeach()
  add_custom_target(${target}_layouts ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_layouts)
endfunction()

include(GNUInstallDirs)
install(FILES ${ROTU_SAMPLE_LAYOUTS} DESTINATION ${CMAKE_INSTALL_DATADIR}/rotulan/Reportes)
