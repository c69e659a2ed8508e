# Warnings and sanitizers for every target of the project. CI builds with KESTREL_WERROR, so
# that a new warning fails the run instead of scrolling past.
option(KESTREL_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(KESTREL_WERROR)
  add_compile_options(-Werror)
endif()
if(KESTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
