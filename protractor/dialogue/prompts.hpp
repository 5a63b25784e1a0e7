// SPDX-License-Identifier: MIT
// The dialogue's value prompts, for each of its menus: edited on a
// terminal, with the lines typed before for Up and Down in history.
#pragma once

#include <platform/platform.hpp>

namespace protractor {

// Asks for a value with its default in brackets and the unit after it;
// a failed read or write ends the run at once.
void ask(platform::LineHistory &history, const char *label, double &value, double def,
         const char *unit);

// The angle prompt, which also takes degrees, minutes and seconds and
// tapers; what it cannot read keeps the default.
void ask_angle(platform::LineHistory &history, const char *label, double &value, double def);

// A key that is no choice of the menu: the alert tone, then
// "NOT A VALID OPTION".
void wrong_key();

} // namespace protractor
