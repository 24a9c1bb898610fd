// Reading and writing operation payloads; goal: under 2 microseconds per read.

#include <benchmark/benchmark.h>

#include <string>

#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "payloads/payload.hpp"

namespace settings::actions {
namespace {

// Three fixed payloads: one display mode change and two operations of the same AudioOperation
// type, one routing a stream and one setting its volume, so reads are timed for two variants.
const std::string kDisplayPayload =
    R"({"SetMode":{"connector":"eDP-1","mode":{"width":1920,"height":1080,"refresh_mhz":60000}}})";
const std::string kAudioPayload =
    R"({"RouteStream":{"stream_id":88,"playback":true,"device_id":57}})";
const std::string kAudioVolumePayload = R"({"SetStreamVolume":{"stream_id":88,"value":0.75}})";

template <class T>
void read_payload(benchmark::State& state, const std::string& payload) {
    for (auto _ : state) {
        auto value = parse_operation<T>(payload);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

template <class T>
void write_payload(benchmark::State& state, const std::string& payload) {
    // Parsed once before the loop so that only operation_json is timed; the fixed payload has to
    // parse for the dereference to hold a value.
    const T value = *parse_operation<T>(payload);
    for (auto _ : state) {
        auto text = operation_json(value);
        benchmark::DoNotOptimize(text);
    }
}

void BM_ReadDisplayOperation(benchmark::State& state) {
    read_payload<DisplayOperation>(state, kDisplayPayload);
}
void BM_ReadAudioOperation(benchmark::State& state) {
    read_payload<AudioOperation>(state, kAudioPayload);
}
void BM_ReadAudioVolume(benchmark::State& state) {
    read_payload<AudioOperation>(state, kAudioVolumePayload);
}
void BM_WriteDisplayOperation(benchmark::State& state) {
    write_payload<DisplayOperation>(state, kDisplayPayload);
}
void BM_WriteAudioOperation(benchmark::State& state) {
    write_payload<AudioOperation>(state, kAudioPayload);
}
// Times canonical_operation_key on the raw display payload text under its command name, with no
// parse done by the benchmark itself.
void BM_CanonicalDisplayKey(benchmark::State& state) {
    for (auto _ : state) {
        auto key = canonical_operation_key(command::kDisplayOperation, kDisplayPayload);
        benchmark::DoNotOptimize(key);
    }
}

BENCHMARK(BM_ReadDisplayOperation);
BENCHMARK(BM_ReadAudioOperation);
BENCHMARK(BM_ReadAudioVolume);
BENCHMARK(BM_WriteDisplayOperation);
BENCHMARK(BM_WriteAudioOperation);
BENCHMARK(BM_CanonicalDisplayKey);

}  // namespace
}  // namespace settings::actions
