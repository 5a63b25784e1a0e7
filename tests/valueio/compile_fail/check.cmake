# SPDX-License-Identifier: MIT
# Compiles each snippet: fitting.cpp must compile, every other one must fail
# with the check's own message.
# Variables: COMPILER, C_COMPILER, INCLUDE (a list of folders), FOLDER.
file(GLOB snippets "${FOLDER}/*.cpp")
list(TRANSFORM INCLUDE PREPEND -I OUTPUT_VARIABLE include_flags)
foreach(snippet IN LISTS snippets)
  get_filename_component(name "${snippet}" NAME_WE)
  execute_process(
    COMMAND "${COMPILER}" -std=c++20 -fsyntax-only ${include_flags} "${snippet}"
    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
  if(name STREQUAL "fitting")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${name} should compile:\n${errors}")
    endif()
  elseif(status EQUAL 0)
    message(FATAL_ERROR "${name} compiled, but its conversion text does not fit")
  elseif(NOT errors MATCHES "conversion_text_does_not_fit_the_variable_type")
    message(FATAL_ERROR "${name} failed for another reason:\n${errors}")
  else()
    message(STATUS "${name}: refused as it should be")
  endif()
endforeach()

# The C header serves callers of every standard: C89 and C++98 included.
set(strict -Wall -Wextra -Wpedantic -Werror -fsyntax-only ${include_flags})
foreach(check IN ITEMS "${C_COMPILER};-std=c89;-xc" "${COMPILER};-std=c++98;-xc++")
  execute_process(
    COMMAND ${check} ${strict} "${FOLDER}/../../../valueio/valueio.h"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "valueio.h does not compile with ${check}:\n${errors}")
  endif()
endforeach()
