# The sample layouts (layouts/*.QRP) go to "Reportes" beside the programs, where the report list
# and `rotu labels` look for them: copied next to each program in the build tree, and installed
# into bin/Reportes.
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

install(FILES ${ROTU_SAMPLE_LAYOUTS} DESTINATION bin/Reportes)
