# cmake -DOUT=<file.cpp> -DINCLUDE=<header> -DNAMES=kName1,kName2 -DFILES=<a.txt>,<b.txt> -P embedtext.cmake
# Writes a source file defining each name as a char array holding the
# matching text file, so the program carries lists that sit beside its
# sources.
string(REPLACE "," ";" NAMES "${NAMES}")
string(REPLACE "," ";" FILES "${FILES}")
set(body "// Generated from the text files beside the sources; do not edit.\n#include \"${INCLUDE}\"\n")
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ ${file} text)
  if(text MATCHES "\\)kinra_text\"")
    message(FATAL_ERROR "${file} holds the raw string's end marker")
  endif()
  string(APPEND body "\nextern const char ${name}[] = R\"kinra_text(${text})kinra_text\";\n")
endforeach()
# Written only when changed, so that an unchanged list compiles nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL body)
  file(WRITE ${OUT} "${body}")
endif()
