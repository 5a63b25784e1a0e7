// SPDX-License-Identifier: MIT
#include "companions.hpp"

#include <platform/platform.hpp>

namespace {

constexpr int kGreen = 2;
constexpr int kYellow = 14;

} // namespace

void scrinit() {
  platform::screen_set_text_mode();
  platform::screen_set_background(kGreen);
  platform::screen_set_foreground(kYellow);
  platform::screen_clear();
}
