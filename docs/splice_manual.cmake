# SPDX-License-Identifier: MIT
# Puts the tools' option entries (TOOLS) in place of the page's
# "@TOOL_OPTIONS@" line (PAGE), into OUT; OUT is rewritten only when it
# changes.
file(READ ${PAGE} page)
file(READ ${TOOLS} tools)
string(REPLACE ".\\\" @TOOL_OPTIONS@\n" "${tools}" spliced "${page}")
if(spliced STREQUAL page)
  message(FATAL_ERROR "${PAGE} has no @TOOL_OPTIONS@ line")
endif()
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL spliced)
  file(WRITE ${OUT} "${spliced}")
endif()
