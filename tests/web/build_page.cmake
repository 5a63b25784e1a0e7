# SPDX-License-Identifier: MIT
# Builds the page's own project as the README says, with warnings as
# errors, and installs it, for the browser tests:
#   cmake -DSOURCE=repo -DBINARY=folder -DGENERATOR=Ninja -DWASI_CLANG_VERSION=22
#         -P build_page.cmake
# The native build's compiler and flags (CC, CXXFLAGS, a sanitizer in
# LDFLAGS) are for the host, not for WebAssembly, so none of them is passed on.
foreach(variable CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
  unset(ENV{${variable}})
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/web -B ${BINARY} -G ${GENERATOR}
          -DWASI_CLANG_VERSION=${WASI_CLANG_VERSION} -DCMAKE_C_FLAGS=-Werror
          -DCMAKE_CXX_FLAGS=-Werror COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --parallel 4 COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${BINARY}/installed)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY} --prefix ${BINARY}/installed
                COMMAND_ERROR_IS_FATAL ANY)
set(page ${BINARY}/installed/share/protractor/protractor.html)
if(NOT EXISTS ${page})
  message(FATAL_ERROR "cmake --install did not put the page at share/protractor/protractor.html")
endif()
file(SIZE ${page} page_size)
file(SIZE ${BINARY}/protractor_module.wasm module_size)
message(STATUS "the module is ${module_size} bytes, the page ${page_size}")
