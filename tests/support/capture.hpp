// SPDX-License-Identifier: MIT
// Runs library calls with standard output (and input) redirected to
// temporary files, so that tests can compare exactly what was written.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace valueio_test {

// Everything in the file, from its start (what is buffered is flushed
// first).
std::string file_contents(std::FILE *file);

// What the call wrote to standard output.
std::string capture_output(const std::function<void()> &call);

// What the call wrote while standard input held exactly input (a file, so
// not a terminal).
std::string capture_with_input(const std::string &input, const std::function<void()> &call);

} // namespace valueio_test
