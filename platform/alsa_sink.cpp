// SPDX-License-Identifier: MIT
#include "alsa_sink.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace platform::detail::alsa {
namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyUs = 20000; // a short device buffer
constexpr double kLeadSeconds = 0.005; // how far the feeder may run ahead
constexpr std::int16_t kAmplitude = 8000;
constexpr snd_pcm_uframes_t kChunkFrames = 256;

// Emulated machine state: the open device and the wave being played.
struct Stream {
  snd_pcm_t *pcm = nullptr;
  double cycles_per_frame = 0;
  double phase = 0;
  double started = 0;
  std::int64_t frames_written = 0;
  bool playing = false;
};
Stream stream;

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// libasound reports its own errors on standard error; the screen is ours.
void quiet(const char *, int, const char *, int, const char *, ...) {}

// Playback starts with the first frame written rather than with a full
// buffer, since the feeder keeps only a few milliseconds queued.
bool start_on_first_frame(snd_pcm_t *pcm) {
  snd_pcm_sw_params_t *params = nullptr;
  snd_pcm_sw_params_alloca(&params);
  return snd_pcm_sw_params_current(pcm, params) == 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm, params, 1) == 0 &&
         snd_pcm_sw_params(pcm, params) == 0;
}

void fill_square(std::int16_t *frames, snd_pcm_uframes_t count) {
  double phase = stream.phase;
  for (snd_pcm_uframes_t i = 0; i < count; ++i) {
    frames[i] = phase < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    phase = std::fmod(phase + stream.cycles_per_frame, 1.0);
  }
}

} // namespace

bool open() noexcept {
  snd_lib_error_set_handler(quiet);
  snd_pcm_t *pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
    return false;
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         kLatencyUs) < 0 ||
      !start_on_first_frame(pcm)) {
    snd_pcm_close(pcm);
    return false;
  }
  stream.pcm = pcm;
  return true;
}

void start(double hertz) noexcept {
  if (stream.pcm == nullptr)
    return;
  snd_pcm_drop(stream.pcm);
  snd_pcm_prepare(stream.pcm);
  stream.cycles_per_frame = hertz / kRate;
  stream.phase = 0;
  stream.started = now_seconds();
  stream.frames_written = 0;
  stream.playing = true;
  feed();
}

void feed() noexcept {
  if (!stream.playing)
    return;
  const auto due =
      static_cast<std::int64_t>((now_seconds() - stream.started + kLeadSeconds) * kRate);
  while (stream.frames_written < due) {
    const auto count = static_cast<snd_pcm_uframes_t>(
        std::min<std::int64_t>(due - stream.frames_written, kChunkFrames));
    std::int16_t frames[kChunkFrames];
    fill_square(frames, count);
    const snd_pcm_sframes_t written = snd_pcm_writei(stream.pcm, frames, count);
    if (written == -EAGAIN)
      return; // the device is full; try at the next reading
    if (written < 0) {
      // An underrun or a suspend: recover and let the next reading go on.
      snd_pcm_recover(stream.pcm, static_cast<int>(written), 1);
      return;
    }
    // Only what was taken advances the wave, so it stays continuous.
    stream.phase =
        std::fmod(stream.phase + static_cast<double>(written) * stream.cycles_per_frame, 1.0);
    stream.frames_written += written;
    if (static_cast<snd_pcm_uframes_t>(written) < count)
      return;
  }
}

void stop() noexcept {
  if (stream.pcm == nullptr || !stream.playing)
    return;
  stream.playing = false;
  snd_pcm_drop(stream.pcm);
}

void close() noexcept {
  if (stream.pcm != nullptr)
    snd_pcm_close(stream.pcm);
  stream.pcm = nullptr;
  stream.playing = false;
  // libasound keeps the configuration it parsed until told to let it go.
  snd_config_update_free_global();
}

} // namespace platform::detail::alsa
