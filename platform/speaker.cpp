// SPDX-License-Identifier: MIT
// The speaker behind the gate: the first sink that works at the first tone
// plays every tone of the run.
#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "internal.hpp"

#ifdef PLATFORM_HAVE_ALSA
#include "alsa_sink.hpp"
#endif

namespace platform::detail {
namespace {

enum class Sink { Undecided, Alsa, Console, Bell, Silent };

#ifdef PLATFORM_HAVE_ALSA
constexpr double kTimerInputHz = 1193180.0; // the clock that a divisor divides into a tone
#endif
constexpr std::uint32_t kDivisorZero = 65536; // a divisor of 0 counts 65536
constexpr char kBell = '\a';

// Emulated machine state. The console fields are read by signal handlers.
struct Speaker {
  Sink sink = Sink::Undecided;
  int tty = -1; // the controlling terminal, for the console and the bell
  volatile std::sig_atomic_t console_count = 0; // nonzero while a console tone sounds
};
Speaker speaker;

std::uint32_t count_of(std::uint16_t divisor) { return divisor == 0 ? kDivisorZero : divisor; }

Sink choose_sink() {
#ifdef PLATFORM_HAVE_ALSA
  if (alsa::open())
    return Sink::Alsa;
#endif
  speaker.tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (speaker.tty < 0)
    return Sink::Silent;
  // Silencing succeeds only on a virtual console, so it probes for one.
  if (ioctl(speaker.tty, KIOCSOUND, 0) == 0)
    return Sink::Console;
  return Sink::Bell;
}

} // namespace

void speaker_prepare() noexcept {
  if (speaker.sink == Sink::Undecided)
    speaker.sink = choose_sink();
}

void speaker_on(std::uint16_t divisor) noexcept {
  speaker_prepare();
  switch (speaker.sink) {
  case Sink::Alsa:
#ifdef PLATFORM_HAVE_ALSA
    alsa::start(kTimerInputHz / count_of(divisor));
#endif
    break;
  case Sink::Console:
    speaker.console_count = static_cast<std::sig_atomic_t>(count_of(divisor));
    ioctl(speaker.tty, KIOCSOUND, speaker.console_count);
    break;
  case Sink::Bell: {
    const ssize_t ignored = write(speaker.tty, &kBell, 1);
    static_cast<void>(ignored); // a bell that cannot ring is no error
    break;
  }
  default: break;
  }
}

void speaker_off() noexcept {
  switch (speaker.sink) {
  case Sink::Alsa:
#ifdef PLATFORM_HAVE_ALSA
    alsa::stop();
#endif
    break;
  case Sink::Console:
    speaker.console_count = 0;
    ioctl(speaker.tty, KIOCSOUND, 0);
    break;
  default: break;
  }
}

void speaker_service() noexcept {
#ifdef PLATFORM_HAVE_ALSA
  if (speaker.sink == Sink::Alsa)
    alsa::feed();
#endif
}

void speaker_close() noexcept {
  speaker_off();
#ifdef PLATFORM_HAVE_ALSA
  alsa::close();
#endif
  if (speaker.tty >= 0)
    close(speaker.tty);
  speaker.tty = -1;
}

// A dying process closes the ALSA device itself, and the feeder has queued
// only a few milliseconds, so only the console tone needs stopping here.
void speaker_pause_from_signal() noexcept {
  if (speaker.console_count != 0)
    ioctl(speaker.tty, KIOCSOUND, 0);
}

void speaker_resume_from_signal() noexcept {
  if (speaker.console_count != 0)
    ioctl(speaker.tty, KIOCSOUND, speaker.console_count);
}

} // namespace platform::detail
