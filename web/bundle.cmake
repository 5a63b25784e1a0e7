# SPDX-License-Identifier: MIT
# Makes the one self-contained page: the template PARTS/protractor.html
# with its style sheet, its scripts and the module (base64) put in place of
# their markers, so that nothing is fetched when it runs.
#   cmake -DPARTS=page -DMODULE=protractor_module.wasm -DVERSION=1.2.0
#         -DOUTPUT=protractor.html -P bundle.cmake
cmake_policy(VERSION 3.20) # markers such as @STYLE@ are plain text
find_program(BASE64 base64 REQUIRED) # coreutils
execute_process(COMMAND ${BASE64} -w0 ${MODULE} OUTPUT_VARIABLE module_base64
                COMMAND_ERROR_IS_FATAL ANY)
file(READ ${PARTS}/protractor.html page)
file(READ ${PARTS}/style.css style)
file(READ ${PARTS}/wasi.js wasi)
file(READ ${PARTS}/page.js script)
foreach(marker STYLE WASI SCRIPT)
  string(FIND "${page}" "@${marker}@" at)
  if(at LESS 0)
    message(FATAL_ERROR "protractor.html has no @${marker}@")
  endif()
endforeach()
# The parts go in by plain replacement, markers first, so that nothing in
# them is taken for a marker.
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@MODULE@" "${module_base64}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@WASI@" "${wasi}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
file(WRITE ${OUTPUT}.part "${page}")
file(RENAME ${OUTPUT}.part ${OUTPUT})
