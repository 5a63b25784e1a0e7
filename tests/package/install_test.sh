#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds two outside
# consumers against it, one through find_package and one through
# pkg-config. Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/protractor share/man/man1/protractor.1 lib/libvalueio.a \
  include/valueio/valueio.h include/valueio/valueio.hpp lib/pkgconfig/valueio.pc \
  lib/cmake/valueio/valueioConfig.cmake lib/cmake/valueio/valueioConfigVersion.cmake; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

expect() {
  local got
  got=$("$1")
  [ "$got" = "x = 1,234,567.5" ] || { echo "$2 consumer printed: $got"; exit 1; }
}

cmake -S "$source_dir/tests/package/consumer" -B "$work/cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
expect "$work/cmake/app" find_package

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046,SC2086
${CXX:-g++} ${CXXFLAGS:-} "$source_dir/tests/package/consumer/app.cpp" \
  $(pkg-config --cflags --libs valueio) ${LDFLAGS:-} -o "$work/app"
expect "$work/app" pkg-config
echo "find_package and pkg-config consumers both print: x = 1,234,567.5"
