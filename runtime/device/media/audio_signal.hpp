#pragma once

// The sound the speaker test plays and the level the microphone meter shows, made and measured
// in the program: no sample file is read and no recording is kept.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace mirn::media::audio_signal {

inline constexpr unsigned kToneRate = 48000;
inline constexpr unsigned kMeterRate = 16000;

// A 16-bit stereo WAV of a quiet 440 Hz tone, faded in and out, on the left or the right
// channel only; the other channel is silent.
std::string channel_tone_wav(bool left, std::chrono::milliseconds length);

// The level of 16-bit samples from 0 (silence, or below -60 dBFS) to 1 (full scale), on a
// decibel scale as level meters show it.
float level_of(std::span<const std::int16_t> samples);

}  // namespace mirn::media::audio_signal
