// SPDX-License-Identifier: MIT
// Where the speaker's tone is heard: ALSA's default device, the console's
// own speaker, the terminal's bell, or nowhere. One of them is chosen at
// the run's first tone and plays every tone after it.
#pragma once

namespace platform::detail {

class Sound {
public:
  // Starts the tone, or changes its pitch while it sounds.
  virtual void on(double hertz) noexcept = 0;
  virtual void off() noexcept {}
  // Lets a tone that is playing catch up with the clock.
  virtual void service() noexcept {}
  // Lets the device go before the process ends normally.
  virtual void close() noexcept {}
  // Async-signal-safe: silences a tone for a stop, and starts it again after.
  virtual void pause_from_signal() noexcept {}
  virtual void resume_from_signal() noexcept {}

protected:
  constexpr Sound() = default;
  ~Sound() = default;
};

// ALSA's default playback device, with libasound loaded now; null when the
// library or a device that plays is missing.
Sound *open_alsa_sound() noexcept;

} // namespace platform::detail
