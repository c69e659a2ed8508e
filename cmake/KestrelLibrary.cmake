# kestrel_library(NAME SOURCES ... DEPS ...)
# One static library of the core; headers are included as "folder/file.h" from the
# repository root.
function(kestrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
  else()
    # A folder whose code has not been written yet still gives its name to link to.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
endfunction()

# Sources of a folder, by glob, less the ones listed in EXCLUDE (file names).
function(kestrel_folder_sources out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM found ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
