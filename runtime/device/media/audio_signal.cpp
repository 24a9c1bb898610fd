/*
 * Builds the speaker test's tone as a complete in-memory WAV file and turns a block of microphone
 * samples into a meter level. Both are pure computations that touch no device.
 */
#include "media/audio_signal.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mirn::media::audio_signal {
namespace {

constexpr double kToneHz = 440.0;
// About -20 dBFS: audible on any speaker, never startling.
constexpr double kToneAmplitude = 0.1 * 32767.0;
constexpr double kFadeSeconds = 0.05;
constexpr double kFloorDb = -60.0;

// Appends the low `bytes` bytes of `value`, least significant first, as WAV header fields require;
// for example, 16 with 2 bytes appends 0x10 and then 0x00.
void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string channel_tone_wav(bool left, std::chrono::milliseconds length) {
    // A negative length counts as zero. For example, 1200 ms at 48000 Hz gives 57600 frames, which
    // is 230400 data bytes after the 44-byte header.
    const auto frames =
        static_cast<std::uint32_t>(std::max<std::int64_t>(length.count(), 0) * kToneRate / 1000);
    constexpr std::uint32_t kChannels = 2;
    constexpr std::uint32_t kBytesPerSample = 2;
    const std::uint32_t data_bytes = frames * kChannels * kBytesPerSample;
    std::string wav;
    wav.reserve(44 + data_bytes);
    wav += "RIFF";
    put_le(wav, 36 + data_bytes, 4);
    wav += "WAVEfmt ";
    put_le(wav, 16, 4);
    put_le(wav, 1, 2);  // PCM
    put_le(wav, kChannels, 2);
    put_le(wav, kToneRate, 4);
    put_le(wav, kToneRate * kChannels * kBytesPerSample, 4);
    put_le(wav, kChannels * kBytesPerSample, 2);
    put_le(wav, 16, 2);
    wav += "data";
    put_le(wav, data_bytes, 4);
    const double seconds = static_cast<double>(frames) / kToneRate;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kToneRate;
        // A short fade at both ends keeps the tone from clicking.
        const double fade = std::clamp(std::min(t, seconds - t) / kFadeSeconds, 0.0, 1.0);
        const auto sample = static_cast<std::int16_t>(
            std::lround(kToneAmplitude * fade * std::sin(2.0 * std::numbers::pi * kToneHz * t)));
        const auto word = static_cast<std::uint16_t>(sample);
        // Each frame is the left sample followed by the right one; the unused channel gets 0,
        // which is silence in signed 16-bit PCM.
        put_le(wav, left ? word : 0U, 2);
        put_le(wav, left ? 0U : word, 2);
    }
    return wav;
}

float level_of(std::span<const std::int16_t> samples) {
    if (samples.empty()) return 0.0F;
    double sum = 0.0;
    for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
    // The RMS is normalised to full scale, converted to dBFS and mapped linearly onto 0..1 over
    // the -60..0 dB span; an RMS of half scale is about -6 dB and gives about 0.9.
    const double rms = std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
    // All-zero samples give an RMS of 0, whose logarithm is undefined, so silence returns 0 before
    // the log is taken.
    if (rms <= 0.0) return 0.0F;
    const double db = 20.0 * std::log10(rms);
    return static_cast<float>(std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0));
}

}  // namespace mirn::media::audio_signal
