# Checks the layering of the source tree: a folder includes only its own headers and those
# of the folders below it, and no core folder includes a Qt header. Run as
#   cmake -DSOURCE_DIR=<tree> -P layers.cmake
# From the bottom up; folders joined by "," stand side by side and may not include each
# other. Everything below ui/ is the core.
set(layers text resources settings store message "assistant,addressbook" app transfer "cli,ui")

set(rank 0)
foreach(layer IN LISTS layers)
  string(REPLACE "," ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(rank_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(faults "")
foreach(layer IN LISTS layers)
  string(REPLACE "," ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
         ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.inc)
    foreach(source IN LISTS sources)
      file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(line IN LISTS includes)
        if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
          set(used ${CMAKE_MATCH_1})
          if(DEFINED rank_${used} AND NOT used STREQUAL folder
             AND NOT rank_${used} LESS rank_${folder})
            string(APPEND faults "\n  ${source}: ${line}")
          endif()
        elseif(NOT folder STREQUAL "ui" AND line MATCHES "#[ \t]*include[ \t]*<Q")
          string(APPEND faults "\n  ${source}: ${line} (Qt in the core)")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that run against the layers:${faults}")
endif()
