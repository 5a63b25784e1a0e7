// SPDX-License-Identifier: MIT
#include "companions.hpp"

#include <cstdio>

#include <platform/platform.hpp>

int getkey(const char *prompt) {
  std::printf("%s", prompt);
  std::fflush(stdout); // the prompt has no newline, and must stand while we wait
  const int code = platform::key_read(prompt); // shown again after a stop
  std::printf("\n");
  if (code >= 'A' && code <= 'Z')
    return code + ('a' - 'A');
  return code;
}
