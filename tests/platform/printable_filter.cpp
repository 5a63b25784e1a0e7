// SPDX-License-Identifier: MIT
// Standard input, made printable as the platform makes messages printable,
// to standard output: for tests that check it against a list of their own.
#include <cstdio>
#include <vector>

#include <platform/platform.hpp>

int main() {
  std::vector<char> text;
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
    text.insert(text.end(), chunk, chunk + got);
  const std::size_t length = platform::make_printable(text.data(), text.size());
  return std::fwrite(text.data(), 1, length, stdout) == length && std::fflush(stdout) == 0 ? 0 : 1;
}
