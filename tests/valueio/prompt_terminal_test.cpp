// SPDX-License-Identifier: MIT
// valueio_prompt on a pseudo-terminal: Ctrl-D at a prompt, and the caret
// echo of a piped line shown on a terminal.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <valueio/valueio.h>

namespace {

// Bounds each wait for the terminal, so that a fault fails the test rather
// than hanging it; never a measure of speed.
constexpr int kPatienceMs = 10000;

// A pseudo-terminal whose slave side works as a canonical terminal with
// echo, and leaves output bytes as written (no newline translation), so
// that the master side reads exactly what the prompt and the terminal
// wrote.
class Terminal {
public:
  Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
      return;
    termios t{};
    tcgetattr(slave_, &t);
    t.c_lflag |= ICANON | ECHO;
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~Terminal() {
    if (master_ >= 0)
      close(master_);
    if (slave_ >= 0)
      close(slave_);
  }
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  bool ok() const { return master_ >= 0; }
  // A stream on the slave side; the caller closes it.
  std::FILE *open(const char *mode) const { return fdopen(dup(slave_), mode); }
  void type(const std::string &keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // What the terminal shows, read until it ends with expected or nothing
  // more comes.
  std::string shown_until(const std::string &expected) const {
    std::string text;
    pollfd p{master_, POLLIN, 0};
    while ((text.size() < expected.size() ||
            text.compare(text.size() - expected.size(), expected.size(), expected) != 0) &&
           poll(&p, 1, kPatienceMs) == 1) {
      char chunk[256];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0)
        break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(PromptTerminal, CtrlDCountsAsEnter) {
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  std::FILE *in = terminal.open("r");
  std::FILE *out = terminal.open("w");
  struct Case {
    const char *keys;
    int status;
    double stored;
    const char *shown; // after the prompt
  };
  // One after another on the same streams: after a Ctrl-D the next prompt
  // reads the keyboard again.
  const Case cases[] = {
      {"\x04", VALUEIO_DEFAULT, 2.5, "\n"},
      {"4\n", VALUEIO_TYPED, 4, "4\n"},
      // Ctrl-D after characters hands them over; a second one ends the line.
      {"12\x04\x04", VALUEIO_TYPED, 12, "12\n"},
      {"ab\x04\x04", VALUEIO_DEFAULT, 2.5, "ab\n"},
      {"\x04", VALUEIO_DEFAULT, 2.5, "\n"},
  };
  const std::string prompt = "x [2.5 in] ? ";
  for (const Case &c : cases) {
    double v = -99;
    int status = 0;
    std::thread asking(
        [&] { status = valueio_prompt(in, out, "x", &v, sizeof v, "lf", 2.5, "in"); });
    const std::string before = terminal.shown_until(prompt);
    terminal.type(c.keys);
    asking.join();
    EXPECT_EQ(before, prompt) << c.keys;
    EXPECT_EQ(terminal.shown_until(c.shown), c.shown) << c.keys;
    EXPECT_EQ(status, c.status) << c.keys;
    EXPECT_EQ(v, c.stored) << c.keys;
    EXPECT_EQ(std::feof(in), 0) << c.keys;
  }
  // A text keeps its default the same way.
  char name[VALUEIO_TEXT_BUFFER_SIZE] = "abc";
  int status = 0;
  std::thread asking([&] { status = valueio_prompt(in, out, "n", name, sizeof name, "s", 0, ""); });
  EXPECT_EQ(terminal.shown_until("n [abc] ? "), "n [abc] ? ");
  terminal.type("\x04");
  asking.join();
  EXPECT_EQ(terminal.shown_until("\n"), "\n");
  EXPECT_EQ(status, VALUEIO_DEFAULT);
  EXPECT_STREQ(name, "abc");
  std::fclose(in);
  std::fclose(out);
}

struct EchoCase {
  std::string line;
  std::string on_terminal;
};

const EchoCase kEchoes[] = {
    {"\x1b]0;title\x07", "^[]0;title^G"},
    {"\x1b[?25l", "^[[?25l"},
    {"\x7f", "^?"},
    {std::string("x\0y", 3), "x^@y"},
    {"\x01\x1f", "^A^_"},
    {"a\rb", "a^Mb"},
    {"a\tb", "a\tb"},
    // C1 controls, which terminals obey as they obey ESC: as UTF-8 (CSI,
    // OSC and ST here) and as lone bytes. In octal, as a digit may follow.
    {"\302\23331m", "M-^[31m"},
    {"\302\2350;title\302\234", "M-^]0;titleM-^\\"},
    {"\302\200\302\237", "M-^@M-^_"},
    {"caf\303\251 \233", "caf\303\251 M-^["},
    {"\2352;t\a", "M-^]2;t^G"},
    // Characters whose UTF-8 holds bytes 0x80 to 0x9F go as they are.
    {"\xc2\xa9 \xe2\x82\xac \xe2\x80\x9b \xf0\x9f\x93\x90",
     "\xc2\xa9 \xe2\x82\xac \xe2\x80\x9b \xf0\x9f\x93\x90"},
    // A lead byte without its character, at the end or before another.
    {"a\xc2", "a\xc2"},
    {"\xc2x\xc2\x1b", "\xc2x\xc2^["},
    {"3/16 in", "3/16 in"},
};

std::FILE *input_of(const std::string &text) {
  std::FILE *file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

TEST(PromptTerminal, PipedLinesEchoInCaretNotationOnATerminal) {
  Terminal terminal;
  ASSERT_TRUE(terminal.ok());
  std::FILE *out = terminal.open("w");
  for (const EchoCase &c : kEchoes) {
    std::FILE *in = input_of(c.line + "\n");
    char v = 0;
    EXPECT_EQ(valueio_prompt(in, out, "x", &v, sizeof v, "c", 'k', ""), VALUEIO_TYPED);
    std::fflush(out);
    const std::string expected = "x [k] ? " + c.on_terminal + "\n";
    EXPECT_EQ(terminal.shown_until(expected), expected);
    EXPECT_EQ(v, c.line[0]);
    std::fclose(in);
  }
  std::fclose(out);
}

TEST(PromptTerminal, PipedLinesEchoAsReadElsewhere) {
  for (const EchoCase &c : kEchoes) {
    std::FILE *in = input_of(c.line + "\n");
    std::FILE *out = std::tmpfile();
    char v = 0;
    EXPECT_EQ(valueio_prompt(in, out, "x", &v, sizeof v, "c", 'k', ""), VALUEIO_TYPED);
    std::fflush(out);
    std::rewind(out);
    char text[256] = {};
    const std::size_t n = std::fread(text, 1, sizeof text, out);
    EXPECT_EQ(std::string(text, n), "x [k] ? " + c.line + "\n");
    std::fclose(in);
    std::fclose(out);
  }
}

} // namespace
