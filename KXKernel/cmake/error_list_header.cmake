# Writes the kernel's error list header KXERROR.H, the text the error-code
# lister (kx_ListErrorCodes) reads, from src/base/error_code_table.inc:
# after the "typedef enum" line one enumerator a code, counting from 0 with
# every code up to the last present (a code the kernel does not use is named
# ERR_UNUSED_<code>), each closed by its comment, and ERR_NumberOfErrors
# last. The lister numbers the entries by their place, so the place is the
# code. Lines stay below the lister's 99 characters.
# Run: cmake -DKX_DIR=<KXKernel folder> -DKX_ERROR_HEADER=<file> -P error_list_header.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT KX_DIR OR NOT KX_ERROR_HEADER)
  message(FATAL_ERROR "KX_DIR and KX_ERROR_HEADER must be set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/vocabulary_rows.cmake)

kx_rows(${KX_DIR}/src/base/error_code_table.inc ERR rows)
set(h "/* KXERROR.H: the kernel's error codes, one enumerator a code. Generated\n")
string(APPEND h "   from the kernel's error table; the command ErrorCodes lists it. */\n")
string(APPEND h "#ifndef KXERROR_H\n#define KXERROR_H\n\ntypedef enum {\n")
set(next 0)
foreach(r IN LISTS rows)
  if(NOT r MATCHES "^ERR\\(([0-9]+), ([A-Z0-9_]+), \"(.*)\"\\)")
    message(FATAL_ERROR "bad error row: ${r}")
  endif()
  set(code ${CMAKE_MATCH_1})
  set(id ${CMAKE_MATCH_2})
  set(text "${CMAKE_MATCH_3}")
  while(next LESS code)
    string(APPEND h "    ERR_UNUSED_${next} = ${next}, /* not used */\n")
    math(EXPR next "${next} + 1")
  endwhile()
  if(code EQUAL 0)
    set(id NOERROR)
  endif()
  # The comment in lines of at most 72 characters, broken at blanks.
  string(REPLACE "*/" "* /" text "${text}")
  string(APPEND h "    ERR_${id} = ${code},\n")
  set(line "        /*")
  string(REPLACE " " ";" words "${text}")
  foreach(w IN LISTS words)
    string(LENGTH "${line} ${w}" len)
    if(len GREATER 72)
      string(APPEND h "${line}\n")
      set(line "          ${w}")
    else()
      set(line "${line} ${w}")
    endif()
  endforeach()
  string(APPEND h "${line} */\n")
  math(EXPR next "${code} + 1")
endforeach()
string(APPEND h "    ERR_NumberOfErrors /* the number of codes */\n} kx_ERROR;\n\n#endif\n")
kx_restore(h)
file(WRITE ${KX_ERROR_HEADER}.tmp "${h}")
file(RENAME ${KX_ERROR_HEADER}.tmp ${KX_ERROR_HEADER})
