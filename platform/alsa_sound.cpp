// SPDX-License-Identifier: MIT
// A square wave on ALSA's default playback device, fed in step with the
// clock so that it starts and stops with the speaker gate. libasound is
// loaded with the first tone, not with the program: a run that plays none
// (an answer, a dialogue without a wrong key) spends nothing on it, and
// without the library the other sounds stand in.
#include "sound.hpp"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace platform::detail {
namespace {

constexpr char kLibrary[] = "libasound.so.2";
constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyUs = 20000; // a short device buffer
constexpr double kLeadSeconds = 0.005; // how far the feeder may run ahead
constexpr std::int16_t kAmplitude = 8000;
constexpr snd_pcm_uframes_t kChunkFrames = 256;

// The calls taken from libasound, typed as its header declares them.
struct Calls {
  decltype(&snd_lib_error_set_handler) set_error_handler;
  decltype(&snd_pcm_open) open;
  decltype(&snd_pcm_set_params) set_params;
  decltype(&snd_pcm_sw_params_malloc) sw_params_malloc;
  decltype(&snd_pcm_sw_params_free) sw_params_free;
  decltype(&snd_pcm_sw_params_current) sw_params_current;
  decltype(&snd_pcm_sw_params_set_start_threshold) set_start_threshold;
  decltype(&snd_pcm_sw_params) sw_params;
  decltype(&snd_pcm_drop) drop;
  decltype(&snd_pcm_prepare) prepare;
  decltype(&snd_pcm_writei) writei;
  decltype(&snd_pcm_recover) recover;
  decltype(&snd_pcm_close) close;
  decltype(&snd_config_update_free_global) free_configuration;
};

template <class Call> bool take(void *library, const char *name, Call &call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

// Every call, or false when the library lacks one.
bool take_all(void *library, Calls &c) {
  return take(library, "snd_lib_error_set_handler", c.set_error_handler) &&
         take(library, "snd_pcm_open", c.open) &&
         take(library, "snd_pcm_set_params", c.set_params) &&
         take(library, "snd_pcm_sw_params_malloc", c.sw_params_malloc) &&
         take(library, "snd_pcm_sw_params_free", c.sw_params_free) &&
         take(library, "snd_pcm_sw_params_current", c.sw_params_current) &&
         take(library, "snd_pcm_sw_params_set_start_threshold", c.set_start_threshold) &&
         take(library, "snd_pcm_sw_params", c.sw_params) && take(library, "snd_pcm_drop", c.drop) &&
         take(library, "snd_pcm_prepare", c.prepare) && take(library, "snd_pcm_writei", c.writei) &&
         take(library, "snd_pcm_recover", c.recover) && take(library, "snd_pcm_close", c.close) &&
         take(library, "snd_config_update_free_global", c.free_configuration);
}

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// libasound reports its own errors on standard error; the screen is ours.
void quiet(const char *, int, const char *, int, const char *, ...) {}

class AlsaSound final : public Sound {
public:
  bool open() noexcept;
  void on(double hertz) noexcept override;
  void off() noexcept override;
  void service() noexcept override;
  void close() noexcept override;

private:
  bool start_on_first_frame(snd_pcm_t *pcm);
  void fill_square(std::int16_t *frames, snd_pcm_uframes_t count) const;

  Calls alsa_{};
  snd_pcm_t *pcm_ = nullptr;
  double cycles_per_frame_ = 0;
  double phase_ = 0;
  double started_ = 0;
  std::int64_t frames_written_ = 0;
  bool playing_ = false;
};

// Emulated machine state: the device and the wave it plays.
AlsaSound alsa_sound;

bool AlsaSound::open() noexcept {
  void *library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    return false;
  if (!take_all(library, alsa_)) {
    dlclose(library);
    return false;
  }
  alsa_.set_error_handler(quiet);
  snd_pcm_t *pcm = nullptr;
  const bool opened = alsa_.open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0;
  if (opened &&
      alsa_.set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                       kLatencyUs) == 0 &&
      start_on_first_frame(pcm)) {
    pcm_ = pcm;
    return true;
  }
  if (opened)
    alsa_.close(pcm);
  alsa_.free_configuration(); // another sound plays: nothing of ALSA's is kept
  return false;
}

// Playback starts with the first frame written rather than with a full
// buffer, since the feeder keeps only a few milliseconds queued.
bool AlsaSound::start_on_first_frame(snd_pcm_t *pcm) {
  snd_pcm_sw_params_t *params = nullptr;
  if (alsa_.sw_params_malloc(&params) != 0)
    return false;
  const bool set = alsa_.sw_params_current(pcm, params) == 0 &&
                   alsa_.set_start_threshold(pcm, params, 1) == 0 &&
                   alsa_.sw_params(pcm, params) == 0;
  alsa_.sw_params_free(params);
  return set;
}

void AlsaSound::fill_square(std::int16_t *frames, snd_pcm_uframes_t count) const {
  double phase = phase_;
  for (snd_pcm_uframes_t i = 0; i < count; ++i) {
    frames[i] = phase < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    phase = std::fmod(phase + cycles_per_frame_, 1.0);
  }
}

void AlsaSound::on(double hertz) noexcept {
  if (pcm_ == nullptr)
    return;
  alsa_.drop(pcm_);
  alsa_.prepare(pcm_);
  cycles_per_frame_ = hertz / kRate;
  phase_ = 0;
  started_ = now_seconds();
  frames_written_ = 0;
  playing_ = true;
  service();
}

// Writes the samples due by now, plus a few milliseconds.
void AlsaSound::service() noexcept {
  if (!playing_)
    return;
  const auto due = static_cast<std::int64_t>((now_seconds() - started_ + kLeadSeconds) * kRate);
  while (frames_written_ < due) {
    const auto count =
        static_cast<snd_pcm_uframes_t>(std::min<std::int64_t>(due - frames_written_, kChunkFrames));
    std::int16_t frames[kChunkFrames];
    fill_square(frames, count);
    const snd_pcm_sframes_t written = alsa_.writei(pcm_, frames, count);
    if (written == -EAGAIN)
      return; // the device is full; try at the next reading
    if (written < 0) {
      // An underrun or a suspend: recover and let the next reading go on.
      alsa_.recover(pcm_, static_cast<int>(written), 1);
      return;
    }
    // Only what was taken advances the wave, so it stays continuous.
    phase_ = std::fmod(phase_ + static_cast<double>(written) * cycles_per_frame_, 1.0);
    frames_written_ += written;
    if (static_cast<snd_pcm_uframes_t>(written) < count)
      return;
  }
}

// Drops whatever is queued, so the sound ends at once.
void AlsaSound::off() noexcept {
  if (pcm_ == nullptr || !playing_)
    return;
  playing_ = false;
  alsa_.drop(pcm_);
}

void AlsaSound::close() noexcept {
  if (pcm_ == nullptr)
    return;
  alsa_.close(pcm_);
  pcm_ = nullptr;
  playing_ = false;
  // libasound keeps the configuration it parsed until told to let it go.
  alsa_.free_configuration();
}

} // namespace

Sound *open_alsa_sound() noexcept { return alsa_sound.open() ? &alsa_sound : nullptr; }

} // namespace platform::detail
