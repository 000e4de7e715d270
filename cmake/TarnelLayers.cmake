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
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" RESULT linkFailed SYMBOLIC)
    if(linkFailed)
      # A host that cannot link folders (Windows without the right) still builds, unchecked.
      message(STATUS "${folder}: no folder link (${linkFailed}); include directions are not checked")
      target_include_directories(${target} ${scope} "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>")
      return()
    endif()
  endif()
  target_include_directories(${target} ${scope} "$<BUILD_INTERFACE:${root}>")
endfunction()

# A layer of the engine: an object library of its explicit sources, with its headers, using the layers
# below it (their headers only: the objects of every layer are gathered once, in libtarnel). Compiled
# for the shared library too: position-independent, and nothing visible outside it but the C API.
#   tarnel_layer(NAME target FOLDER folder SOURCES ... [LINKS ...])
function(tarnel_layer)
  cmake_parse_arguments(LAYER "" "NAME;FOLDER" "SOURCES;LINKS" ${ARGN})
  add_library(${LAYER_NAME} OBJECT ${LAYER_SOURCES})
  set_target_properties(${LAYER_NAME} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                 VISIBILITY_INLINES_HIDDEN ON)
  tarnel_layer_headers(${LAYER_NAME} ${LAYER_FOLDER})
  if(LAYER_LINKS)
    target_link_libraries(${LAYER_NAME} PUBLIC ${LAYER_LINKS})
  endif()
endfunction()

# The headers of the named layer folders for a target outside the engine (the programs, the audio
# layer, the tests), without their objects, which come from libtarnel.
function(tarnel_use_headers target)
  foreach(folder ${ARGN})
    tarnel_layer_headers(${target} ${folder})
  endforeach()
endfunction()
