#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the examples against an installed valueio four ways (CMake and
# pkg-config, each with the static and the shared library), runs each with
# a typed answer and compares what it prints.
# Usage: build_examples.sh PREFIX LIBDIR SOURCE_DIR
#   (/usr /usr/lib/<multiarch> for the packages)
# CC, CXX, CFLAGS, CXXFLAGS, LDFLAGS are honoured.
set -euo pipefail
prefix=$1
export PKG_CONFIG_PATH="$2/pkgconfig"
export LD_LIBRARY_PATH="$2"
examples=$3/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc=${CC:-gcc}
cxx=${CXX:-g++}

# 3/16 in is 4.7625 mm, 1-3/16 is 1.1875; steps of 0.25 in. The version
# the library reports is the one its package was installed as.
version=$(pkg-config --modversion valueio)
length_expected=$(printf 'Length [1 in] ? 3/16\nLength = 4.7625 mm, as typed\nPin = 1.1875 in\nvalueio %s' \
  "$version")
steps_expected=$(printf 'Step [0.125 in] ? 0.25\nLength = 0.25 in\nLength = 0.5 in\nLength = 0.75 in\nLength = 1 in')

# check HOW PROGRAM_FOLDER: runs both examples from that folder.
check() {
  local got
  got=$("$2/length" <<<"3/16")
  [ "$got" = "$length_expected" ] || { printf '%s: length printed:\n%s\n' "$1" "$got"; exit 1; }
  got=$("$2/steps" <<<"0.25")
  [ "$got" = "$steps_expected" ] || { printf '%s: steps printed:\n%s\n' "$1" "$got"; exit 1; }
}

# loads_shared PROGRAM: whether it loads the shared library.
loads_shared() { readelf -d "$1" | grep -q 'NEEDED.*\[libvalueio\.so\.1\]'; }

for target in static shared; do
  cmake -S "$examples" -B "$work/cmake-$target" -DCMAKE_PREFIX_PATH="$prefix" \
    -DVALUEIO_TARGET="$target" >/dev/null
  cmake --build "$work/cmake-$target" >/dev/null
  check "CMake, valueio::$target" "$work/cmake-$target"
done
loads_shared "$work/cmake-shared/length" || { echo "valueio::shared did not link the shared library"; exit 1; }
! loads_shared "$work/cmake-static/length" || { echo "valueio::static linked the shared library"; exit 1; }

for pc in valueio valueio-static; do
  mkdir "$work/$pc"
  # shellcheck disable=SC2046,SC2086
  $cc ${CFLAGS:-} "$examples/length.c" $(pkg-config --cflags --libs $pc) ${LDFLAGS:-} -o "$work/$pc/length"
  # shellcheck disable=SC2046,SC2086
  $cxx -std=c++20 ${CXXFLAGS:-} "$examples/steps.cpp" $(pkg-config --cflags --libs $pc) ${LDFLAGS:-} \
    -o "$work/$pc/steps"
  check "pkg-config $pc" "$work/$pc"
done
loads_shared "$work/valueio/length" || { echo "pkg-config valueio did not link the shared library"; exit 1; }
! loads_shared "$work/valueio-static/steps" || { echo "valueio-static linked the shared library"; exit 1; }
echo "the examples build and run through CMake and pkg-config, static and shared"
