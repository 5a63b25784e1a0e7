// SPDX-License-Identifier: MIT
// A value prompt's line, edited on the terminal as small line editors do
// it: one line that scrolls sideways when it is longer than the screen is
// wide, drawn again whole after each change but for a character added at
// the end, and the lines typed at the same prompt before, for Up and Down.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <locale.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "internal.hpp"
#include "platform/platform.hpp"

namespace platform {
namespace {

// Control sequences written (ECMA-48).
constexpr char kEraseToEnd[] = "\x1b[K"; // EL 0: from the cursor to the end of the line
constexpr char kCursorForwardStart[] = "\x1b[";
constexpr char kCursorForwardFinal = 'C'; // CUF n: n columns to the right
constexpr char kCarriageReturn = '\r';
constexpr char kNewline = '\n';
constexpr char kShownInstead = '?';

// Keys read as control characters; the terminal's own erase, kill and
// word-erase characters do the same as Backspace, Ctrl-U and Ctrl-W.
constexpr unsigned char kCtrlA = 0x01, kCtrlB = 0x02, kCtrlD = 0x04, kCtrlE = 0x05;
constexpr unsigned char kCtrlF = 0x06, kBackspace = 0x08, kCtrlJ = 0x0a, kCtrlK = 0x0b;
constexpr unsigned char kCtrlM = 0x0d, kCtrlN = 0x0e, kCtrlP = 0x10, kCtrlU = 0x15;
constexpr unsigned char kCtrlW = 0x17, kDelete = 0x7f;

// Keys read as escape sequences: final bytes of CSI and SS3, and the
// numbers of CSI n ~ (vt220's editing keypad, as xterm and the Linux
// console send it).
constexpr char kUp = 'A', kDown = 'B', kRight = 'C', kLeft = 'D', kEnd = 'F', kHome = 'H';
constexpr char kKeypadFinal = '~';
constexpr int kKeypadHome = 1, kKeypadDelete = 3, kKeypadEnd = 4, kKeypadHomeRxvt = 7,
              kKeypadEndRxvt = 8;

// The screen's width when the terminal does not tell it.
constexpr int kDefaultColumns = 80;
// Columns that a character of the line takes on the screen: as the C
// library's tables for UTF-8 say, whatever the program's own locale.
// What a terminal shows as '?' takes one.
class ColumnWidths {
public:
  ColumnWidths() noexcept : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}
  ~ColumnWidths() {
    if (utf8_ != static_cast<locale_t>(0))
      freelocale(utf8_);
  }
  ColumnWidths(const ColumnWidths &) = delete;
  ColumnWidths &operator=(const ColumnWidths &) = delete;

  int of(const detail::Character &c) const noexcept {
    if (!c.valid || !detail::shows_as_itself(c) || c.code < 0x80 || utf8_ == locale_t{})
      return 1;
    const locale_t previous = uselocale(utf8_);
    const int width = wcwidth(static_cast<wchar_t>(c.code));
    uselocale(previous);
    return width < 0 ? 1 : width;
  }

private:
  locale_t utf8_;
};

int screen_columns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    return kDefaultColumns;
  return size.ws_col;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// What is written for one refresh, in one write: the prompt, the part of
// the line shown, and the cursor's moves.
struct Picture {
  char text[4 * 1024];
  std::size_t length = 0;
  void add(const char *more, std::size_t count) {
    if (count > sizeof text - length)
      count = sizeof text - length;
    std::memcpy(text + length, more, count);
    length += count;
  }
  void add(const char *more) { add(more, std::strlen(more)); }
  void add(char c) { add(&c, 1); }
  void add_number(int n) {
    char digits[12];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count > 0)
      add(digits[--count]);
  }
};

class Editor final : public detail::Redraw {
public:
  Editor(const char *prompt, LineHistory::Lines &lines, char *line) noexcept
      : prompt_(prompt), lines_(lines), line_(line) {
    line_[0] = '\0';
    prompt_columns_ = columns_between(prompt_, std::strlen(prompt_));
  }

  void redraw() noexcept override { refresh(); }

  // What the key does to the line; true when it ends it.
  bool act(const detail::Key &key, const detail::Keyboard &keyboard) noexcept {
    switch (key.kind) {
    case detail::Key::text: insert(reinterpret_cast<const char *>(key.bytes), key.length); break;
    case detail::Key::control: return control(key.bytes[0], keyboard);
    case detail::Key::sequence: sequence(key); break;
    default: break; // Alt and a key, a lone Esc, a function key of the Linux console
    }
    return false;
  }

  // The cursor to the end of the line, and on to the next; the terminal
  // may turn a newline into a carriage return and a newline itself.
  void end_line(bool maps_newline) noexcept {
    if (cursor_ != length_) {
      cursor_ = length_;
      refresh();
    }
    if (maps_newline)
      std::fputc(kNewline, stdout);
    else
      std::fputs("\r\n", stdout);
    std::fflush(stdout);
  }

  std::size_t length() const noexcept { return length_; }

private:
  bool control(unsigned char c, const detail::Keyboard &keyboard) noexcept {
    const auto is = [&](int which, unsigned char fixed) {
      const unsigned char own = keyboard.control(which);
      return c == fixed || (own != _POSIX_VDISABLE && c == own);
    };
    if (c == kCtrlM || c == kCtrlJ)
      return true;
    if (is(VEOF, kCtrlD)) {
      if (length_ == 0)
        return true; // as Enter, as the value library reads it at a prompt
      delete_forward();
    } else if (is(VERASE, kDelete) || c == kBackspace) {
      delete_backward();
    } else if (is(VKILL, kCtrlU)) {
      erase(0, cursor_);
    } else if (is(VWERASE, kCtrlW)) {
      erase(word_start(), cursor_);
    } else if (c == kCtrlK) {
      erase(cursor_, length_);
    } else if (c == kCtrlA) {
      move_to(0);
    } else if (c == kCtrlE) {
      move_to(length_);
    } else if (c == kCtrlB) {
      move_to(previous(cursor_));
    } else if (c == kCtrlF) {
      move_to(next(cursor_));
    } else if (c == kCtrlP) {
      recall(+1);
    } else if (c == kCtrlN) {
      recall(-1);
    }
    return false;
  }

  void sequence(const detail::Key &key) noexcept {
    if (key.final == kKeypadFinal) {
      if (key.parameter == kKeypadHome || key.parameter == kKeypadHomeRxvt)
        move_to(0);
      else if (key.parameter == kKeypadEnd || key.parameter == kKeypadEndRxvt)
        move_to(length_);
      else if (key.parameter == kKeypadDelete)
        delete_forward();
      return;
    }
    switch (key.final) {
    case kLeft: move_to(previous(cursor_)); break;
    case kRight: move_to(next(cursor_)); break;
    case kHome: move_to(0); break;
    case kEnd: move_to(length_); break;
    case kUp: recall(+1); break;
    case kDown: recall(-1); break;
    default: break;
    }
  }

  // The byte where the character before at begins, and the one after it.
  std::size_t previous(std::size_t at) const noexcept {
    std::size_t start = 0;
    for (std::size_t i = 0; i < at;) {
      start = i;
      i += detail::next_character(line_ + i, length_ - i).length;
    }
    return start;
  }
  std::size_t next(std::size_t at) const noexcept {
    return at < length_ ? at + detail::next_character(line_ + at, length_ - at).length : at;
  }

  // Where Ctrl-W's word begins: blanks before the cursor, then what is not blank.
  std::size_t word_start() const noexcept {
    std::size_t start = cursor_;
    while (start > 0 && is_blank(line_[start - 1]))
      --start;
    while (start > 0 && !is_blank(line_[start - 1]))
      --start;
    return start;
  }

  void insert(const char *bytes, std::size_t count) noexcept {
    if (length_ + count > kEditedLineMax)
      return;
    std::memmove(line_ + cursor_ + count, line_ + cursor_, length_ - cursor_ + 1);
    std::memcpy(line_ + cursor_, bytes, count);
    length_ += count;
    cursor_ += count;
    const detail::Character c = detail::next_character(bytes, count);
    // A character added at the end of a line that fits is only written.
    if (cursor_ == length_ && first_shown_ == 0 && detail::shows_as_itself(c) &&
        prompt_columns_ + columns_between(line_, length_) < screen_columns()) {
      std::fwrite(bytes, 1, count, stdout);
      std::fflush(stdout);
      return;
    }
    refresh();
  }

  void erase(std::size_t from, std::size_t to) noexcept {
    if (from >= to)
      return;
    std::memmove(line_ + from, line_ + to, length_ - to + 1);
    length_ -= to - from;
    cursor_ = from;
    refresh();
  }
  void delete_backward() noexcept { erase(previous(cursor_), cursor_); }
  void delete_forward() noexcept { erase(cursor_, next(cursor_)); }

  void move_to(std::size_t at) noexcept {
    if (at == cursor_)
      return;
    cursor_ = at;
    refresh();
  }

  // Up (+1) to an older line typed at this prompt, Down (-1) to a newer
  // one and at last to the line being typed, as it was left.
  void recall(int step) noexcept {
    const long to = shown_ + step;
    if (to < -1 || to >= static_cast<long>(lines_.size()))
      return;
    if (shown_ == -1)
      std::memcpy(typed_, line_, length_ + 1);
    shown_ = to;
    const char *text = to == -1 ? typed_ : lines_[static_cast<std::size_t>(to)];
    length_ = std::strlen(text);
    std::memmove(line_, text, length_ + 1);
    cursor_ = length_;
    refresh();
  }

  int columns_between(const char *text, std::size_t length) const noexcept {
    int columns = 0;
    for (std::size_t i = 0; i < length;) {
      const detail::Character c = detail::next_character(text + i, length - i);
      columns += widths_.of(c);
      i += c.length;
    }
    return columns;
  }

  // The whole line again: the prompt, as much of the line about the cursor
  // as the screen's width leaves room for (the last column stays free, so
  // that the terminal never wraps), the rest of the screen's line erased,
  // and the cursor where it belongs.
  void refresh() noexcept {
    const int room = screen_columns() - 1 - prompt_columns_;
    const int width = room < 1 ? 1 : room;
    if (columns_between(line_, length_) <= width)
      first_shown_ = 0;
    if (cursor_ < first_shown_)
      first_shown_ = cursor_;
    while (first_shown_ < cursor_ &&
           columns_between(line_ + first_shown_, cursor_ - first_shown_) > width)
      first_shown_ = next(first_shown_);
    Picture picture;
    picture.add(kCarriageReturn);
    picture.add(prompt_);
    int used = 0, cursor_column = prompt_columns_;
    for (std::size_t i = first_shown_; i < length_;) {
      const detail::Character c = detail::next_character(line_ + i, length_ - i);
      const int columns = widths_.of(c);
      if (used + columns > width)
        break;
      if (i < cursor_)
        cursor_column += columns;
      if (detail::shows_as_itself(c))
        picture.add(line_ + i, c.length);
      else
        picture.add(kShownInstead);
      used += columns;
      i += c.length;
    }
    picture.add(kEraseToEnd);
    picture.add(kCarriageReturn);
    if (cursor_column > 0) {
      picture.add(kCursorForwardStart);
      picture.add_number(cursor_column);
      picture.add(kCursorForwardFinal);
    }
    std::fwrite(picture.text, 1, picture.length, stdout);
    std::fflush(stdout);
  }

  const char *prompt_;
  LineHistory::Lines &lines_;
  char *line_; // kEditedLineMax + 1 bytes
  std::size_t length_ = 0;
  std::size_t cursor_ = 0;      // a byte offset at the start of a character
  std::size_t first_shown_ = 0; // the first character on the screen
  int prompt_columns_ = 0;
  long shown_ = -1; // the history line shown, newest first; -1 for the line being typed
  char typed_[kEditedLineMax + 1] = {};
  ColumnWidths widths_;
};

bool dumb_terminal() {
  const char *term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

} // namespace

const char *LineHistory::Lines::operator[](std::size_t newest_first) const noexcept {
  return lines_[(newest_ + kLines - newest_first % kLines) % kLines];
}

void LineHistory::Lines::add(const char *line, std::size_t length) noexcept {
  if (length == 0 || length > kLineMax)
    return;
  if (count_ > 0) {
    const char *newest = (*this)[0];
    if (std::strlen(newest) == length && std::memcmp(newest, line, length) == 0)
      return;
  }
  const std::size_t slot = count_ == 0 ? newest_ : (newest_ + 1) % kLines;
  std::memcpy(lines_[slot], line, length);
  lines_[slot][length] = '\0';
  newest_ = slot;
  if (count_ < kLines)
    ++count_;
}

LineHistory::Lines &LineHistory::lines(const char *label) noexcept {
  char key[kLabelMax + 1] = {};
  std::strncpy(key, label, kLabelMax);
  Lines *least = &prompts_[0];
  for (Lines &prompt : prompts_) {
    if (prompt.last_used_ != 0 && std::strcmp(prompt.label_, key) == 0) {
      prompt.last_used_ = ++uses_;
      return prompt;
    }
    if (prompt.last_used_ < least->last_used_)
      least = &prompt;
  }
  *least = Lines{};
  std::memcpy(least->label_, key, sizeof key);
  least->last_used_ = ++uses_;
  return *least;
}

LineRead line_read(const char *prompt, const char *label, LineHistory &history, char *line,
                   std::size_t size) noexcept {
  if (size <= kEditedLineMax || dumb_terminal() || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return LineRead::unavailable;
  // Raw mode waits for the foreground; what was printed before the prompt
  // goes first.
  std::fflush(stdout);
  LineHistory::Lines &lines = history.lines(label != nullptr ? label : "");
  Editor editor(prompt != nullptr ? prompt : "", lines, line);
  detail::Keyboard keyboard(nullptr, &editor);
  if (!keyboard.entered() || !detail::owns_screen())
    return LineRead::unavailable;
  std::fputs(prompt != nullptr ? prompt : "", stdout);
  std::fflush(stdout);
  for (;;) {
    const detail::Key key = keyboard.next();
    if (key.kind == detail::Key::end) {
      if (std::ferror(stdin) != 0)
        return LineRead::failed;
      break; // the end of input ends the line, as Enter
    }
    if (editor.act(key, keyboard))
      break;
  }
  editor.end_line(keyboard.maps_newline());
  lines.add(line, editor.length());
  return LineRead::typed;
}

} // namespace platform
