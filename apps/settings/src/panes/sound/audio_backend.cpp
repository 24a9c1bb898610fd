/*
 * Builds the Sound pane's AudioBackend in two layers. graph_audio_backend fills every handle and
 * binds the four setters and readings to one GraphControl and one AudioEnumerator, which are
 * shared with the backend's own fields. Each of those callbacks enumerates the graph again when it
 * is called, so no graph is kept between calls and ids are looked up in the graph as it is now.
 * with_wpctl_controls keeps the dispatcher, control, enumerator and runtime and swaps only those
 * four callbacks for wpctl's. default_audio_backend picks between the two, depending on whether
 * the simulated device is in use.
 */
#include "panes/sound/audio_backend.hpp"

#include <algorithm>
#include <utility>

#include "os_actions/device_backend.hpp"
#include "panes/kit/dispatcher_handle.hpp"

namespace settings::panes::sound {
AudioBackend graph_audio_backend(std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher) {
    AudioBackend backend;
    backend.dispatcher = default_dispatcher(std::move(dispatcher));
    // The lambdas below capture these same pointers by copy, so their calls act on the objects
    // stored in graph_control and enumerator.
    auto control = std::make_shared<const mirn::media::audio::GraphControl>();
    auto enumerator = std::make_shared<const mirn::media::audio::AudioEnumerator>();
    backend.graph_control = control;
    backend.enumerator = enumerator;
    backend.runtime = std::make_shared<const mirn::media::audio_runtime::AudioRuntimeControl>();
    backend.read_volume_state =
        []() -> std::expected<mirn::os_actions::audio::VolumeState, std::string> {
        auto state = mirn::os_actions::audio::get_volume_state();
        // The layer's error is reduced to its message, so callers get only text.
        if (!state) return std::unexpected(state.error().message);
        return *state;
    };
    backend.set_input_volume = [control, enumerator](float percent) -> AudioChange {
        auto graph = enumerator->enumerate();
        if (!graph) return std::unexpected(graph.error().message);
        const mirn::media::audio::AudioNode* source = graph->default_source();
        if (source == nullptr) return std::unexpected(std::string("there is no audio input device"));
        // The percent is clamped, then scaled to the node's 0 to 1 level: 42 gives 0.42, 150 gives
        // 1.0 and -5 gives 0.
        const float level = std::clamp(percent, 0.0F, 100.0F) / 100.0F;
        auto set = control->set_node_volume(source->id, level);
        if (!set) return std::unexpected(set.error().message);
        return {};
    };
    backend.set_default_device = [control, enumerator](std::uint32_t id) -> AudioChange {
        auto graph = enumerator->enumerate();
        if (!graph) return std::unexpected(graph.error().message);
        // An id found among the sinks sets the default sink. Any other id goes to
        // set_default_source unchecked, including one that is neither a sink nor a source.
        auto set = graph->sink_by_id(id) != nullptr ? control->set_default_sink(id)
                                                    : control->set_default_source(id);
        if (!set) return std::unexpected(set.error().message);
        return {};
    };
    backend.read_input_volume = [enumerator]() -> std::optional<float> {
        auto graph = enumerator->enumerate();
        // A failed enumeration and a graph with no default source both come back as none.
        const mirn::media::audio::AudioNode* source = graph ? graph->default_source() : nullptr;
        if (source == nullptr) return std::nullopt;
        return std::clamp(source->volume, 0.0F, 1.0F);
    };
    backend.read_device_lists = [enumerator] {
        auto graph = enumerator->enumerate();
        // A failed enumeration reads as empty device lists, not as an error.
        return graph ? device_lists_from_graph(*graph) : AudioDeviceLists{};
    };
    return backend;
}

AudioBackend with_wpctl_controls(AudioBackend backend) {
    backend.set_input_volume = set_input_volume_with_wpctl;
    backend.set_default_device = set_default_with_wpctl;
    backend.read_input_volume = read_wpctl_input_volume;
    backend.read_device_lists = read_wpctl_device_lists;
    return backend;
}

AudioBackend default_audio_backend() {
    AudioBackend backend = graph_audio_backend();
    // On the simulated device the graph's own setters stay in place, because wpctl's ids would not
    // match that graph.
    if (mirn::os_actions::simulated_device()) return backend;
    return with_wpctl_controls(std::move(backend));
}

}  // namespace settings::panes::sound
