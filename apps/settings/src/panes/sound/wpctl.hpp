#pragma once

// The audio server's command-line control tool, "wpctl": the device lists of its "status", the
// default source's volume, and the two changes the pane makes through it. Every call runs through
// the bounded runner with 1 MiB of output and 5 s. These block: call them from a worker.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/audio_graph.hpp"

namespace settings::panes::sound {

// One output (sink) or input (source) device as the pane lists it.
struct AudioDeviceEntry {
    std::string name;
    std::uint32_t id = 0;
    bool is_default = false;
    bool operator==(const AudioDeviceEntry&) const = default;
};

struct AudioDeviceLists {
    std::vector<AudioDeviceEntry> sinks;
    std::vector<AudioDeviceEntry> sources;
    bool operator==(const AudioDeviceLists&) const = default;
};

// Runs "wpctl" with `args`; the failure text is the runner's error after "wpctl control failed: ",
// or the tool's standard error in words (bounded_text::helper_message).
std::expected<void, std::string> run_wpctl(std::span<const std::string> args);

// The sinks and sources of the top-level "Audio" block of a "status" text, in order.
AudioDeviceLists parse_wpctl_status(std::string_view text);
// Empty lists on any failure.
AudioDeviceLists read_wpctl_device_lists();
// The default source's volume in [0, 1]; none when it cannot be read.
std::optional<float> read_wpctl_input_volume();
// The volume a "get-volume" text holds, clamped into [0, 1]; none when it holds none.
std::optional<float> parse_wpctl_volume(std::string_view text);

// The argument "set-volume" gets for a percent: clamped into [0, 100], as a fraction in the
// shortest text that reads back as the same 32-bit float ("0.5", "1", "0").
std::string wpctl_volume_argument(float percent);
std::expected<void, std::string> set_input_volume_with_wpctl(float percent);
std::expected<void, std::string> set_default_with_wpctl(std::uint32_t device_id);

std::optional<std::string> default_sink_name(const AudioDeviceLists& lists);
std::optional<std::string> default_source_name(const AudioDeviceLists& lists);

// One entry per sink and per source of the graph, in the graph's order.
AudioDeviceLists device_lists_from_graph(const mirn::media::audio::AudioGraph& graph);

}  // namespace settings::panes::sound
