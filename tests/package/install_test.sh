#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and uses it as outside
# projects would: C and C++ consumers through find_package (valueio::valueio,
# ::static, ::shared) and pkg-config, a C++17 consumer of valueio.hpp, the
# examples and those of the README and valueio(3), and the shared library's
# exported names against the header.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source_dir=$2
version=$3
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cc=${CC:-gcc}
cxx=${CXX:-g++}

fail() { echo "$*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
# lib, or lib/<multiarch> for a build configured for /usr.
lib=$(cd "$prefix" && dirname "$(find . -name libvalueio.a)")
lib=${lib#./}
for file in bin/protractor share/man/man1/protractor.1.gz share/man/man3/valueio.3.gz \
  "$lib/libvalueio.a" "$lib/libvalueio.so.$version" include/valueio/valueio.h \
  include/valueio/valueio.hpp include/valueio/version.h "$lib/pkgconfig/valueio.pc" \
  "$lib/pkgconfig/valueio-static.pc" "$lib/cmake/valueio/valueioConfig.cmake" \
  "$lib/cmake/valueio/valueioConfigVersion.cmake" share/doc/protractor/copyright; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
# The Debian changelogs belong to the packages' build alone.
[ -z "$(find "$prefix" -name 'changelog.Debian*')" ] || fail "a Debian changelog was installed"
lib=$prefix/$lib
[ "$(readlink "$lib/libvalueio.so")" = libvalueio.so.1 ] || fail "no link libvalueio.so -> libvalueio.so.1"
[ "$(readlink "$lib/libvalueio.so.1")" = "libvalueio.so.$version" ] || fail "no link libvalueio.so.1"
readelf -d "$lib/libvalueio.so.1" | grep -q 'SONAME.*\[libvalueio\.so\.1\]' || fail "soname is not libvalueio.so.1"

# Each function the header declares, and nothing else, is exported.
declared=$(perl -0777 -ne 's{/\*.*?\*/}{}gs; s{//[^\n]*}{}g; s{^\s*#(?:[^\n]*\\\n)*[^\n]*}{}gm;
  print "$1\n" while /\b(\w+)\s*\([^()]*\)\s*(?:VALUEIO_NOEXCEPT\s*)?;/g' \
  "$prefix/include/valueio/valueio.h" | sort)
exported=$(nm -D --defined-only "$lib/libvalueio.so.1" | awk '{print $3}' | sort)
if [ -z "$declared" ] || [ "$declared" != "$exported" ]; then
  fail "$(printf 'the exported names differ from the declared ones:\n%s' \
    "$(diff <(echo "$declared") <(echo "$exported") || true)")"
fi
for name in $declared; do
  [ -L "$prefix/share/man/man3/$name.3.gz" ] || fail "man $name does not open valueio(3)"
done

# app.c and app.cpp print this.
expected=$(printf 'x = 1,234,567.5\n%s %s' "$version" "$version")
run() {
  local got
  got=$(LD_LIBRARY_PATH="$lib" "$2") || fail "$1: the consumer failed"
  [ "$got" = "$expected" ] || fail "$(printf '%s consumer printed:\n%s' "$1" "$got")"
}

consumer=$source_dir/tests/package/consumer
for language in C CXX; do
  for target in valueio static shared; do
    dir=$work/cmake-$language-$target
    cmake -S "$consumer" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" \
      -DLANGUAGE=$language -DTARGET=$target >"$work/log" 2>&1 || fail "$(cat "$work/log")"
    cmake --build "$dir" >"$work/log" 2>&1 || fail "$(cat "$work/log")"
    run "find_package, $language, valueio::$target" "$dir/app"
  done
done

export PKG_CONFIG_PATH="$lib/pkgconfig"
for pc in valueio valueio-static; do
  # shellcheck disable=SC2046,SC2086
  $cc ${CFLAGS:-} "$consumer/app.c" $(pkg-config --cflags --libs $pc) ${LDFLAGS:-} -o "$work/c-$pc"
  run "pkg-config $pc, C" "$work/c-$pc"
  # shellcheck disable=SC2046,SC2086
  $cxx -std=c++20 ${CXXFLAGS:-} "$consumer/app.cpp" $(pkg-config --cflags --libs $pc) \
    ${LDFLAGS:-} -o "$work/cpp-$pc"
  run "pkg-config $pc, C++" "$work/cpp-$pc"
done

# Under C++17 valueio.hpp stops with its one error, before anything else.
if $cxx -std=c++17 -fsyntax-only -I"$prefix/include" "$consumer/app.cpp" 2>"$work/errors"; then
  fail "valueio.hpp compiled as C++17"
fi
first=$(grep -m1 'error' "$work/errors")
in_header=$(grep -c 'valueio\.hpp:[0-9]*:[0-9]*: error' "$work/errors" || true)
[[ $first == *"valueio.hpp needs C++20"* && $in_header == 1 ]] ||
  fail "$(printf 'C++17 should give the one #error; it gave:\n%s' "$(cat "$work/errors")")"

bash "$source_dir/tests/package/build_examples.sh" "$prefix" "$lib" "$source_dir"
python3 "$source_dir/tests/package/doc_examples.py" "$prefix" "$lib" "$source_dir" "$version"
echo "installed tree: C and C++ consumers through CMake and pkg-config, static and shared"
