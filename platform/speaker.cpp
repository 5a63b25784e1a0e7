// SPDX-License-Identifier: MIT
// The speaker behind the gate: the first sound that works at the first
// tone plays every tone of the run.
#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "internal.hpp"
#include "platform/platform.hpp"
#include "sound.hpp"

namespace platform::detail {
namespace {

constexpr std::uint32_t kDivisorZero = 65536; // a divisor of 0 counts 65536
constexpr char kBell = '\a';

// The controlling terminal, for the console speaker and the bell.
int open_terminal() { return open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); }

// A virtual console's own speaker, which the kernel drives at a timer count.
// Its fields are read by signal handlers.
class ConsoleSound final : public Sound {
public:
  // Silencing succeeds only on a virtual console, so it probes for one.
  bool open(int tty) noexcept {
    tty_ = tty;
    return ioctl(tty_, KIOCSOUND, 0) == 0;
  }
  void on(double hertz) noexcept override {
    count_ = static_cast<std::sig_atomic_t>(kTimerInputHz / hertz + 0.5);
    ioctl(tty_, KIOCSOUND, count_);
  }
  void off() noexcept override {
    count_ = 0;
    ioctl(tty_, KIOCSOUND, 0);
  }
  void close() noexcept override { off(); }
  void pause_from_signal() noexcept override {
    if (count_ != 0)
      ioctl(tty_, KIOCSOUND, 0);
  }
  void resume_from_signal() noexcept override {
    if (count_ != 0)
      ioctl(tty_, KIOCSOUND, count_);
  }

private:
  int tty_ = -1;
  volatile std::sig_atomic_t count_ = 0; // the timer count while a tone sounds, else 0
};

// The terminal's bell, once at the start of each tone, from the
// foreground only: in the background the terminal is the shell's.
class BellSound final : public Sound {
public:
  void open(int tty) noexcept { tty_ = tty; }
  void on(double) noexcept override {
    if (tcgetpgrp(tty_) != getpgrp())
      return;
    const ssize_t ignored = write(tty_, &kBell, 1);
    static_cast<void>(ignored); // a bell that cannot ring is no error
  }

private:
  int tty_ = -1;
};

class SilentSound final : public Sound {
public:
  void on(double) noexcept override {}
};

// Emulated machine state: the sounds there are, the one chosen (null until
// the first tone), and the terminal it may use. Signal handlers read
// chosen.
struct Speaker {
  ConsoleSound console;
  BellSound bell;
  SilentSound silent;
  Sound *volatile chosen = nullptr;
  int tty = -1;
};
Speaker speaker;

Sound *choose_sound() {
#ifdef PLATFORM_HAVE_ALSA
  if (Sound *alsa = open_alsa_sound())
    return alsa;
#endif
  speaker.tty = open_terminal();
  if (speaker.tty < 0)
    return &speaker.silent;
  if (speaker.console.open(speaker.tty))
    return &speaker.console;
  speaker.bell.open(speaker.tty);
  return &speaker.bell;
}

double hertz_of(std::uint16_t divisor) {
  return kTimerInputHz / static_cast<double>(divisor == 0 ? kDivisorZero : divisor);
}

} // namespace

void speaker_prepare() noexcept {
  if (speaker.chosen == nullptr)
    speaker.chosen = choose_sound();
}

void speaker_on(std::uint16_t divisor) noexcept {
  speaker_prepare();
  speaker.chosen->on(hertz_of(divisor));
}

void speaker_off() noexcept {
  if (speaker.chosen != nullptr)
    speaker.chosen->off();
}

void speaker_service() noexcept {
  if (speaker.chosen != nullptr)
    speaker.chosen->service();
}

void speaker_close() noexcept {
  if (speaker.chosen != nullptr) {
    speaker.chosen->off();
    speaker.chosen->close();
  }
  if (speaker.tty >= 0)
    close(speaker.tty);
  speaker.tty = -1;
}

// A dying process closes the ALSA device itself, and the feeder has queued
// only a few milliseconds, so only the console tone needs stopping here.
void speaker_pause_from_signal() noexcept {
  if (Sound *sound = speaker.chosen)
    sound->pause_from_signal();
}

void speaker_resume_from_signal() noexcept {
  if (Sound *sound = speaker.chosen)
    sound->resume_from_signal();
}

} // namespace platform::detail
