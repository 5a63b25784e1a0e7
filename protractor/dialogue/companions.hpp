// SPDX-License-Identifier: MIT
// The dialogue's companions: screen set-up, the one-key prompt and the
// alert tone.
#pragma once

#include <cstdint>

// Clears the screen to yellow text on green.
void scrinit();

// Prints the prompt, reads one key without echo, ends the line, and returns
// the key code with 'A'..'Z' folded to lower case; EOF at the end of input
// and for Ctrl-D on a terminal. On a terminal a key that sends an escape
// sequence, and a lone Esc, is one code: ESC.
int getkey(const char *prompt);

// Sounds the speaker at frequency Hz for duration ms, through the interval
// timer. Below 19 Hz the divisor would not fit in 16 bits: nothing sounds,
// but the duration still passes.
void tone(std::int16_t frequency, std::int32_t duration);
