// SPDX-License-Identifier: MIT
// A C++ program through the checked face, which needs C++20.
#include <cstdio>

#include <valueio/valueio.hpp>

int main() {
  const double x = 1234567.5;
  valueio::print("x", x, "lf\n");
  std::printf("%d.%d.%d %s\n", VALUEIO_VERSION_MAJOR, VALUEIO_VERSION_MINOR, VALUEIO_VERSION_PATCH,
              valueio_version());
  return 0;
}
