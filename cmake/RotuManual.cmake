# The user guide (docs/manual/*.md, with the window pictures of docs/screenshots/*.png): in the
# build tree it is copied to "manual" beside each program that opens it (a portable folder:
# manual/ with its pictures in manual/screenshots/); a system install puts it in
# share/rotulan/manual, where the program finds it from <prefix>/bin.
file(GLOB ROTU_MANUAL_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/*.md)
file(GLOB ROTU_MANUAL_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/screenshots/*.png)

function(rotu_manual_beside target)
  get_target_property(folder ${target} BINARY_DIR)
  set(outputs)
  foreach(file IN LISTS ROTU_MANUAL_PAGES ROTU_MANUAL_PICTURES)
    get_filename_component(name ${file} NAME)
    if(name MATCHES "\\.png$")
      set(into ${folder}/manual/screenshots)
    else()
      set(into ${folder}/manual)
    endif()
    add_custom_command(OUTPUT ${into}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${into}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${into}/${name}
      DEPENDS ${file}
      COMMENT "Guide ${name} beside ${target}")
    list(APPEND outputs ${into}/${name})
  endforeach()
  add_custom_target(${target}_manual ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_manual)
endfunction()

include(GNUInstallDirs)
install(FILES ${ROTU_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_DATADIR}/rotulan/manual)
install(FILES ${ROTU_MANUAL_PICTURES} DESTINATION ${CMAKE_INSTALL_DATADIR}/rotulan/manual/screenshots)
