# SPDX-License-Identifier: MIT
# The page's module is WebAssembly for WASI, built by Debian's clang 22
# with WASI libc and LLVM's libc++ for wasm32 (packages clang-22, lld-22,
# libc++-22-dev-wasm32 and libclang-rt-22-dev-wasm32, which brings
# wasi-libc). WASI_CLANG_VERSION picks another clang of the same kind.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
if(NOT WASI_CLANG_VERSION)
  set(WASI_CLANG_VERSION 22)
endif()
set(CMAKE_C_COMPILER clang-${WASI_CLANG_VERSION})
set(CMAKE_CXX_COMPILER clang++-${WASI_CLANG_VERSION})
set(CMAKE_C_COMPILER_TARGET wasm32-wasip1)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasip1)

# Debian keeps the headers and libraries under the older name wasm32-wasi,
# which clang still takes but warns of: a small sysroot of two links lets
# it find them under the name it wants.
if(NOT WASI_SYSROOT)
  set(WASI_SYSROOT ${CMAKE_BINARY_DIR}/wasi-sysroot)
  file(MAKE_DIRECTORY ${WASI_SYSROOT}/include ${WASI_SYSROOT}/lib)
  foreach(part include lib)
    if(NOT EXISTS ${WASI_SYSROOT}/${part}/wasm32-wasip1)
      file(CREATE_LINK /usr/${part}/wasm32-wasi ${WASI_SYSROOT}/${part}/wasm32-wasip1 SYMBOLIC)
    endif()
  endforeach()
endif()
set(CMAKE_SYSROOT ${WASI_SYSROOT})
# A program here is a module: the compiler's checks cannot run it.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
