cmake_minimum_required(VERSION 3.20)
# Run by ctest (see rpg_layer_check): compiles PROBE, a file of one line `#include "HEADER"`,
# with the include folders INCLUDES and definitions DEFINES (lists joined with "|"), and checks
# the outcome against EXPECT: BUILDS, or REFUSED for a header the layer must not reach.
foreach(var CXX HEADER EXPECT PROBE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckLayerInclude: ${var} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" defines "${DEFINES}")
string(REPLACE "|" ";" implicit "${IMPLICIT}")
set(args -std=gnu++20 -fsyntax-only)
foreach(dir ${includes})
  # The compiler searches its own folders last in any case; naming them would change the order.
  if(NOT dir IN_LIST implicit)
    list(APPEND args -I${dir})
  endif()
endforeach()
foreach(def ${defines})
  list(APPEND args -D${def})
endforeach()

file(WRITE ${PROBE} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${CXX} ${args} ${PROBE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)

if(EXPECT STREQUAL "BUILDS")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "\"${HEADER}\" should build here but does not:\n${out}")
  endif()
elseif(EXPECT STREQUAL "REFUSED")
  if(result EQUAL 0)
    message(FATAL_ERROR "\"${HEADER}\" builds here but must not: the layers leak")
  endif()
  # Refused for the right reason: the header is out of reach, not some unrelated error.
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${HEADER}")
  if(NOT out MATCHES "${pattern}'?:? (No such file|file not found)"
     AND NOT out MATCHES "<${pattern}> is used only inside src/platform/")
    message(FATAL_ERROR "\"${HEADER}\" was refused, but not for being out of reach:\n${out}")
  endif()
  message(STATUS "refused as it should be: ${out}")
else()
  message(FATAL_ERROR "CheckLayerInclude: EXPECT must be BUILDS or REFUSED, not ${EXPECT}")
endif()
