#pragma once

// What the Sound pane talks to: the output volume through the dispatcher, the audio graph with
// its control and enumerator, the session's audio runtime, and the two setters and two readings
// that must act on the same graph the pane enumerates. Every member is a shared handle, replaced
// as a whole; the calls block, so the pane makes them from its workers.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "media/audio_control.hpp"
#include "media/audio_graph.hpp"
#include "media/audio_runtime.hpp"
#include "os_actions/audio/audio.hpp"
#include "os_actions/dispatcher.hpp"
#include "panes/sound/wpctl.hpp"

namespace settings::panes::sound {

using AudioChange = std::expected<void, std::string>;

struct AudioBackend {
    std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher;
    std::shared_ptr<const mirn::media::audio::GraphControl> graph_control;
    std::shared_ptr<const mirn::media::audio::AudioEnumerator> enumerator;
    std::shared_ptr<const mirn::media::audio_runtime::AudioRuntimeControl> runtime;
    // The default output's volume and mute.
    std::function<std::expected<mirn::os_actions::audio::VolumeState, std::string>()>
        read_volume_state;
    // The default input's level, 0 to 100.
    std::function<AudioChange(float percent)> set_input_volume;
    // Makes the sink or source with that id the default.
    std::function<AudioChange(std::uint32_t device_id)> set_default_device;
    // The default input's level in [0, 1]; none when it cannot be read.
    std::function<std::optional<float>()> read_input_volume;
    std::function<AudioDeviceLists()> read_device_lists;
};

// The graph through the runtime's own calls: the setters and readings act on that graph (on the
// simulated device, never wpctl, whose ids belong to a real server's graph). `dispatcher` none:
// the device's own.
AudioBackend graph_audio_backend(
    std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher = nullptr);

// The same handles with wpctl's setters and readings, for a PipeWire graph whose ids wpctl
// shares.
AudioBackend with_wpctl_controls(AudioBackend backend);

// What the pane talks to in this process: the machine's PipeWire, with wpctl's setters and
// readings, or the simulated device's graph when one was asked for.
AudioBackend default_audio_backend();

}  // namespace settings::panes::sound
