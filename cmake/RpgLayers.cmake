# The game is built in layers, one library target each. A layer sees the headers of the layers
# it links and nothing else, so an include that crosses the layers the wrong way does not build.
#
# Code includes headers as "<folder>/File.h" (for example "core/SaveStore.h"). src/ itself is on
# no include path: each layer has its own include root in the build tree,
# rpg-layers/<target>/<folder>, which links to the layer's folder under src/. A layer whose
# folder holds another layer's folder (platform holds sdl/ and headless/) gets one link per entry
# instead, leaving those folders out.

set(RPG_LAYER_ROOT ${CMAKE_BINARY_DIR}/rpg-layers)

# Points <root> at src/<folder>, leaving out the entries named in <hide>. Only symbolic links are
# ever removed here (a link whose file is gone), never anything under src/.
function(_rpg_layer_root root folder hide)
  set(src ${CMAKE_SOURCE_DIR}/src/${folder})
  if(NOT hide)
    get_filename_component(parent ${root} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root})
      # A folder that has no files yet still gets its link, so its first header is found at once.
      file(CREATE_LINK ${src} ${root} SYMBOLIC)
    endif()
    return()
  endif()
  file(MAKE_DIRECTORY ${root})
  file(GLOB stale LIST_DIRECTORIES true ${root}/*)
  foreach(link ${stale})
    get_filename_component(name ${link} NAME)
    if(IS_SYMLINK ${link} AND (NOT EXISTS ${link} OR name IN_LIST hide))
      file(REMOVE ${link})
    endif()
  endforeach()
  # CONFIGURE_DEPENDS: a new file in the folder makes the next build configure again and link it.
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${src}/*)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(NOT name IN_LIST hide AND NOT IS_SYMLINK ${root}/${name})
      file(CREATE_LINK ${entry} ${root}/${name} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# Game code (core and the feature folders) never includes Box2D or SDL: the platform layer wraps
# them. Their headers are not on the game's include path, but Box2D's (and SDL's under SDL2/)
# sit in the system folder, so the game's include path starts with stand-ins of the same names
# that stop the build with a message.
function(_rpg_platform_only_headers)
  set(dir ${RPG_LAYER_ROOT}/platform-only)
  get_target_property(box2d_inc box2d::box2d INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(sdl_inc SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
  set(names)
  foreach(inc ${box2d_inc})
    file(GLOB headers RELATIVE ${inc} ${inc}/box2d/*.h)
    list(APPEND names ${headers})
  endforeach()
  foreach(inc ${sdl_inc})
    file(GLOB headers RELATIVE ${inc} ${inc}/*.h)
    foreach(h ${headers})
      list(APPEND names ${h} SDL2/${h})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  foreach(name ${names})
    file(CONFIGURE OUTPUT ${dir}/${name} CONTENT
      "#error \"<${name}> is used only inside src/platform/; game code goes through the platform layer's own headers\"\n")
  endforeach()
  add_library(rpg_platform_only_headers INTERFACE)
  target_include_directories(rpg_platform_only_headers BEFORE INTERFACE ${dir})
endfunction()

# rpg_layer(<target> FOLDER <folder under src/> [HIDE <entry>...] [DEPENDS <layer target>...] [GAME])
#
# Builds every .cpp under src/<folder>/ (except the HIDE entries) into an object library, so that
# components which register themselves at static-initialisation time are never dropped by the
# linker. A folder with no sources yet becomes an interface target that still carries its
# include root and dependencies; its first .cpp makes the next build configure again and build
# it. DEPENDS are linked publicly: a layer's headers may use theirs. GAME marks code that must
# not include Box2D or SDL.
function(rpg_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 L "GAME" "FOLDER" "HIDE;DEPENDS")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${L_FOLDER}/*.cpp)
  foreach(entry ${L_HIDE})
    list(FILTER sources EXCLUDE REGEX "/src/${L_FOLDER}/${entry}/")
  endforeach()
  set(root ${RPG_LAYER_ROOT}/${target})
  _rpg_layer_root(${root}/${L_FOLDER} ${L_FOLDER} "${L_HIDE}")
  if(sources)
    add_library(${target} OBJECT ${sources})
    target_compile_options(${target} PRIVATE ${RPG_WARNINGS})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${L_DEPENDS})
    if(L_GAME)
      if(NOT TARGET rpg_platform_only_headers)
        _rpg_platform_only_headers()
      endif()
      target_link_libraries(${target} PRIVATE rpg_platform_only_headers)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${L_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY RPG_LAYERS ${target})
endfunction()

# Links every layer into a program. Object libraries hand their objects only to the targets that
# link them directly, so each program names them all: the game, the tests and the tools run the
# same code.
function(rpg_link_layers target)
  get_property(layers GLOBAL PROPERTY RPG_LAYERS)
  target_link_libraries(${target} PRIVATE ${layers})
endfunction()

# rpg_layer_check(<name> <layer target> <header> BUILDS|REFUSED)
#
# A ctest test that compiles one line, `#include "<header>"`, with the include folders and
# definitions the layer's own sources get, and passes when it builds (BUILDS) or when the
# compiler refuses it because the header cannot be reached from there (REFUSED).
function(rpg_layer_check name layer header expect)
  string(REPLACE ";" "|" implicit "${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}")
  add_test(NAME layers.${name}
    COMMAND ${CMAKE_COMMAND}
      -DCXX=${CMAKE_CXX_COMPILER}
      "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>,|>"
      "-DDEFINES=$<JOIN:$<TARGET_PROPERTY:${layer},COMPILE_DEFINITIONS>,|>"
      "-DIMPLICIT=${implicit}"
      -DHEADER=${header} -DEXPECT=${expect}
      -DPROBE=${CMAKE_BINARY_DIR}/layer-checks/${name}.cpp
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayerInclude.cmake)
endfunction()
