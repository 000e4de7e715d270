# Layers that the build keeps apart. A layer's headers, included as "layer/name.h", are reachable only
# through the layer's library: each layer gets an include folder of its own in the build tree that holds
# one link, to the layer's source folder, and that folder is on the library's public include path. So a
# source file sees the headers of its own layer and of the layers its library links, and a
# wrong-direction include fails to build.

set(TARNEL_LAYER_FOLDERS "${PROJECT_BINARY_DIR}/layers")

# Puts the headers of the source folder `folder` (io, loaders, tools, ...) on the public include path
# of `target`.
function(tarnel_layer_headers target folder)
  set(root "${TARNEL_LAYER_FOLDERS}/${folder}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" RESULT linkFailed SYMBOLIC)
    if(linkFailed)
      # A host that cannot link folders (Windows without the right) still builds, unchecked.
      message(STATUS "${folder}: no folder link (${linkFailed}); include directions are not checked")
      target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
      return()
    endif()
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# A layer's library: its explicit sources, its headers, and the layers below it that it uses.
#   tarnel_layer(NAME target FOLDER folder SOURCES ... [LINKS ...])
function(tarnel_layer)
  cmake_parse_arguments(LAYER "" "NAME;FOLDER" "SOURCES;LINKS" ${ARGN})
  add_library(${LAYER_NAME} STATIC ${LAYER_SOURCES})
  tarnel_layer_headers(${LAYER_NAME} ${LAYER_FOLDER})
  if(LAYER_LINKS)
    target_link_libraries(${LAYER_NAME} PUBLIC ${LAYER_LINKS})
  endif()
endfunction()
