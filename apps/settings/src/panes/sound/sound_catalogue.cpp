/*
 * Builds the Sound section of the settings action catalogue from an audio graph. The section
 * resource carries fixed output, input and diagnostic actions, plus output and input device picks
 * when devices exist, and child resources for outputs, inputs, devices with available profiles,
 * and playback and recording streams. Every action is a spec whose closure turns caller arguments
 * into an AudioOperation encoded under one shared command. The public binding functions rebuild a
 * small resource holding just the one action they bind, so a binding uses the same spec builder as
 * the published catalogue. The argument-free sound_resource reads the last known graph and falls
 * back to an empty graph, which leaves only the static actions.
 */
#include "panes/sound/sound_catalogue.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "panes/sound/audio_graph_listing.hpp"
#include "payloads/command_of.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"
#include "sidebar/section.hpp"

namespace settings::panes::sound {
namespace {

namespace ma = mirn::actions;
namespace au = actions::audio;
using actions::AudioOperation;
using Tags = std::vector<std::string>;

// An id the executor knows for no device or profile: a pick that matches nothing.
constexpr std::uint32_t kNoMatch = std::numeric_limits<std::uint32_t>::max();

// Every spec here carries "device-local" and "audio" plus one group tag, such as "hardware",
// "session", "live-device", "live-stream" or "diagnostic".
Tags tags(std::string_view last) { return {"device-local", "audio", std::string(last)}; }

// The command name comes from the operation type, so every spec and every encoded payload in this
// file uses the same command string.
std::string_view command() { return actions::command_of<AudioOperation>(); }

auto encode(const AudioOperation& operation) {
    return actions::encode_fixed_operation(operation, command());
}

// Common builder for parameterised actions. A failed spec build is returned as an error and passed
// on to with_action unchanged.
std::expected<ma::ActionSpec, ma::ActionError> param_action(std::string_view id,
                                                            std::string_view label,
                                                            std::string_view description,
                                                            ma::ActionParam param,
                                                            actions::ActionClosure closure,
                                                            std::string_view tag) {
    return actions::effect_param_spec(id, label, description, command(), std::move(param),
                                      std::move(closure), tags(tag));
}

// make is a plain function pointer, so only captureless lambdas can be passed. A call without
// "value" encodes false, which switches the setting off.
std::expected<ma::ActionSpec, ma::ActionError> switch_action(std::string_view id,
                                                             std::string_view label,
                                                             AudioOperation (*make)(bool),
                                                             std::string_view tag) {
    auto closure = [make](const ma::ActionArgs& args) {
        return encode(make(args.boolean("value").value_or(false)));
    };
    return param_action(id, label, actions::kSwitchDescription, actions::switch_param(), closure,
                        tag);
}

// A call without "value" encodes 0.0 rather than failing.
std::expected<ma::ActionSpec, ma::ActionError> level_action(std::string_view id,
                                                            std::string_view label,
                                                            AudioOperation (*make)(double),
                                                            std::string_view tag) {
    auto closure = [make](const ma::ActionArgs& args) {
        return encode(make(args.number("value").value_or(0.0)));
    };
    return param_action(id, label, actions::kLevelDescription, actions::level_param(), closure,
                        tag);
}

// The reverse direction of level_action's closure: it turns a bound double back into action
// arguments for the binding to send.
ma::ActionBinding<double>::Converter level_converter() {
    return actions::converter<double>(
        [](const double& value) { return actions::number_value_args(value); });
}

// Labels keep pair order, so the pick list lines up with the pairs that pick searches. Duplicate
// labels are kept.
std::vector<std::string> labels_of(std::span<const LabelledId> pairs) {
    std::vector<std::string> labels;
    labels.reserve(pairs.size());
    for (const auto& pair : pairs) labels.push_back(pair.first);
    return labels;
}

// The id of the first pair labelled `text`.
std::optional<std::uint32_t> pick(const std::vector<LabelledId>& pairs, const std::string& text) {
    // When labels repeat, the first pair wins and later pairs with that label can never be chosen.
    auto found = std::ranges::find(pairs, text, &LabelledId::first);
    if (found == pairs.end()) return std::nullopt;
    return found->second;
}

std::expected<ma::ActionSpec, ma::ActionError> device_choice_action(
    std::string_view id, std::span<const LabelledId> pairs) {
    // Any id other than "output-device" builds an input selection. The public callers pass only
    // "output-device" or "input-device".
    const bool output = id == "output-device";
    // The pairs are copied into the closure because the span may not outlive the returned spec.
    auto closure = [output, pairs = std::vector<LabelledId>(pairs.begin(), pairs.end())](
                       const ma::ActionArgs& args) {
        // A missing or unknown choice still encodes an operation, with kNoMatch as the id. For
        // example, with pairs {("Speakers", 42)}, "Speakers" selects 42 and "HDMI" selects
        // kNoMatch.
        const std::uint32_t device =
            pick(pairs, args.text("choice").value_or("")).value_or(kNoMatch);
        return encode(output ? AudioOperation(au::SelectOutput{device})
                             : AudioOperation(au::SelectInput{device}));
    };
    return param_action(id, output ? "Set output device" : "Set input device",
                        actions::kPickDescription, actions::pick_param(labels_of(pairs)), closure,
                        "live-device");
}

std::expected<ma::ActionSpec, ma::ActionError> profile_action(std::uint32_t device_id,
                                                              std::span<const LabelledId> pairs) {
    auto closure = [device_id, pairs = std::vector<LabelledId>(pairs.begin(), pairs.end())](
                       const ma::ActionArgs& args) {
        // The value sent is the profile's own index from the pair, not its position in the list.
        const std::uint32_t index =
            pick(pairs, args.text("choice").value_or("")).value_or(kNoMatch);
        return encode(au::SetDeviceProfile{device_id, index});
    };
    return param_action("profile", "Set audio device profile", actions::kPickDescription,
                        actions::pick_param(labels_of(pairs)), closure, "live-device");
}

std::expected<ma::ActionSpec, ma::ActionError> route_action(std::uint32_t stream_id, bool playback,
                                                            std::span<const LabelledId> devices) {
    // The "Default" entry always comes first, then the devices in order. For example, devices
    // {("A", 5), ("B", 7)} give the choices ["Default", "A", "B"].
    std::vector<std::string> choices{std::string(kDefaultRouteLabel)};
    for (const auto& device : devices) choices.push_back(device.first);
    auto closure = [stream_id, playback,
                    pairs = std::vector<LabelledId>(devices.begin(), devices.end())](
                       const ma::ActionArgs& args) {
        const std::string text = args.text("choice").value_or("");
        // "Default" is tested first, so a device that is itself called "Default" never hides it.
        std::optional<std::uint32_t> target;
        // An empty target requests the default route. An unknown label also leaves target empty,
        // because pick returns nullopt, so it routes the same way as "Default".
        if (text != kDefaultRouteLabel) target = pick(pairs, text);
        return encode(au::RouteStream{stream_id, playback, target});
    };
    return param_action("route", "Set audio stream route", actions::kPickDescription,
                        actions::pick_param(std::move(choices)), closure, "live-stream");
}

std::expected<ma::ActionSpec, ma::ActionError> stream_volume_action(std::uint32_t stream_id) {
    auto closure = [stream_id](const ma::ActionArgs& args) {
        // A missing value encodes a stream volume of 0.0.
        return encode(au::SetStreamVolume{stream_id, args.number("value").value_or(0.0)});
    };
    return param_action("volume", "Set audio stream volume", actions::kLevelDescription,
                        actions::level_param(), closure, "live-stream");
}

std::expected<ma::ActionSpec, ma::ActionError> stream_mute_action(std::uint32_t stream_id) {
    auto closure = [stream_id](const ma::ActionArgs& args) {
        // A missing value encodes unmuted (false).
        return encode(au::SetStreamMuted{stream_id, args.boolean("value").value_or(false)});
    };
    return param_action("muted", "Set audio stream mute", actions::kSwitchDescription,
                        actions::switch_param(), closure, "live-stream");
}

// A parameterless action whose payload is fully built ahead of time.
struct FixedRow {
    std::string_view id;
    std::string_view label;
    AudioOperation payload;
};

const std::array<FixedRow, 4>& diagnostic_rows() {
    // Built once on the first call and reused for every later catalogue and binding build.
    static const std::array<FixedRow, 4> rows = {{
        {"diagnostics", "Show or hide speaker diagnostics", au::ToggleDiagnostics{}},
        {"test-left", "Test left speaker", au::TestChannel{true}},
        {"test-right", "Test right speaker", au::TestChannel{false}},
        {"microphone-meter", "Start or stop microphone meter", au::ToggleMicrophoneMeter{}},
    }};
    return rows;
}

ma::Resource section_shell() {
    // The section resource has no actions or children yet. Callers chain with_action onto it.
    return ma::Resource(section_resource_id(Section::Sound),
                        std::string(actions::kSectionResourceKind),
                        std::string(section_title(Section::Sound)));
}

// The resource with the actions every device offers, in order.
ma::Resource with_static_actions(ma::Resource resource) {
    // with_action is called on an rvalue, so the resource is moved through the chain and then
    // reassigned. static_action_copy relies on these ids when it looks up a single spec.
    resource = std::move(resource)
                   .with_action(switch_action(
                       "muted", "Set output mute",
                       [](bool b) -> AudioOperation { return au::SetOutputMuted{b}; }, "hardware"))
                   .with_action(level_action(
                       "volume", "Set output volume",
                       [](double v) -> AudioOperation { return au::SetOutputVolume{v}; },
                       "hardware"))
                   .with_action(level_action(
                       "balance", "Set output balance",
                       [](double v) -> AudioOperation { return au::SetBalance{v}; }, "session"))
                   .with_action(switch_action(
                       "mono", "Set mono output",
                       [](bool b) -> AudioOperation { return au::SetMono{b}; }, "session"))
                   .with_action(level_action(
                       "input-volume", "Set input volume",
                       [](double v) -> AudioOperation { return au::SetInputVolume{v}; },
                       "hardware"));
    // The diagnostic rows follow the five parameter actions and take no arguments.
    for (const FixedRow& row : diagnostic_rows()) {
        resource = std::move(resource).with_action(actions::operation_spec(
            std::string(row.id), std::string(row.label), command(), row.payload, tags("diagnostic")));
    }
    return resource;
}

std::vector<LabelledId> node_pairs(const std::vector<mirn::media::audio::AudioNode>& nodes,
                                   std::size_t limit) {
    std::vector<LabelledId> pairs;
    // Only the first `limit` nodes in graph order are kept. The rest are left out of the pick list
    // entirely.
    const std::size_t count = std::min(nodes.size(), limit);
    pairs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) pairs.emplace_back(nodes[i].display_name, nodes[i].id);
    return pairs;
}

ma::Resource node_item(std::string_view prefix, const mirn::media::audio::AudioNode& node,
                       bool output) {
    const AudioOperation select = output ? AudioOperation(au::SelectOutput{node.id})
                                         : AudioOperation(au::SelectInput{node.id});
    // The kind is the prefix without its last character, and the id is the full prefix followed by
    // the node id. The same scheme is used in stream_shell and device_shell.
    std::string kind(prefix.substr(0, prefix.size() - 1));
    return ma::Resource(std::string(prefix) + std::to_string(node.id), std::move(kind),
                        node.display_name)
        .with_action(actions::operation_spec(
            "select", output ? "Use as output device" : "Use as input device", command(), select,
            tags("live-device")));
}

// Uses the same prefix choice as stream_shell, so the item id and the kind always agree on
// playback versus recording.
std::string stream_item_id(std::uint32_t stream_id, bool playback) {
    return std::string(playback ? kAudioPlaybackPrefix : kAudioRecordingPrefix) +
           std::to_string(stream_id);
}

ma::Resource stream_shell(std::uint32_t stream_id, bool playback, const std::string& label) {
    const std::string_view prefix = playback ? kAudioPlaybackPrefix : kAudioRecordingPrefix;
    return ma::Resource(stream_item_id(stream_id, playback),
                        std::string(prefix.substr(0, prefix.size() - 1)), label);
}

ma::Resource device_shell(std::uint32_t device_id, std::string title) {
    return ma::Resource(std::string(kAudioDevicePrefix) + std::to_string(device_id),
                        std::string(kAudioDevicePrefix.substr(0, kAudioDevicePrefix.size() - 1)),
                        std::move(title));
}

// Unavailable profiles are skipped before the cap is checked, so they never use up one of the
// kSoundProfileLimit slots.
std::vector<LabelledId> available_profiles(const mirn::media::audio::AudioDevice& device) {
    std::vector<LabelledId> pairs;
    for (const auto& profile : device.profiles) {
        if (!profile.available) continue;
        if (pairs.size() == kSoundProfileLimit) break;
        pairs.emplace_back(profile.label, profile.index);
    }
    return pairs;
}

void add_items(ma::Resource& resource, const mirn::media::audio::AudioGraph& graph) {
    auto& children = resource.children();
    // Outputs, inputs and devices are each capped separately at kSoundItemLimit.
    for (std::size_t i = 0; i < std::min(graph.sinks.size(), kSoundItemLimit); ++i) {
        children.push_back(node_item(kAudioOutputPrefix, graph.sinks[i], true));
    }
    for (std::size_t i = 0; i < std::min(graph.sources.size(), kSoundItemLimit); ++i) {
        children.push_back(node_item(kAudioInputPrefix, graph.sources[i], false));
    }
    for (std::size_t i = 0; i < std::min(graph.devices.size(), kSoundItemLimit); ++i) {
        const auto& device = graph.devices[i];
        const std::vector<LabelledId> profiles = available_profiles(device);
        // A device with no available profile gets no child at all, because an empty pick would
        // have nothing to choose.
        if (profiles.empty()) continue;
        children.push_back(
            device_shell(device.id, device.name).with_action(profile_action(device.id, profiles)));
    }
    // The route choices use their own limit, which is separate from both the item cap and the
    // device-choice cap.
    const std::vector<LabelledId> outputs = node_pairs(graph.sinks, kSoundRouteDeviceLimit);
    const std::vector<LabelledId> inputs = node_pairs(graph.sources, kSoundRouteDeviceLimit);
    std::size_t streams = 0;
    // One counter covers both lists, so playback streams use up slots first. The return then ends
    // both loops, which is safe here only because this is the last step.
    for (const auto* list : {&graph.playback_streams, &graph.recording_streams}) {
        for (const auto& stream : *list) {
            // The post-increment compares the old count, so exactly kSoundItemLimit streams are
            // added before the return.
            if (streams++ == kSoundItemLimit) return;
            children.push_back(
                stream_shell(stream.id, stream.playback, stream.label())
                    .with_action(
                        route_action(stream.id, stream.playback, stream.playback ? outputs : inputs))
                    .with_action(stream_volume_action(stream.id))
                    .with_action(stream_mute_action(stream.id)));
        }
    }
}

// Moves the built actions and children onto an existing target. The target keeps its own id, kind
// and title, and the source's shell is dropped.
void append_actions(ma::Resource& target, ma::Resource source) {
    for (ma::ActionSpec& spec : source.actions()) target.actions().push_back(std::move(spec));
    for (ma::Resource& child : source.children()) target.children().push_back(std::move(child));
}

// A copy of the section resource holding only the action `id` of the static ones.
std::optional<ma::Resource> static_action_copy(std::string_view id,
                                               std::initializer_list<std::string_view> allowed) {
    // Ids outside the allow-list are rejected before any resource is built, which keeps each
    // binding to its own value type.
    if (std::ranges::find(allowed, id) == allowed.end()) return std::nullopt;
    // The full static set is rebuilt on each call just to find one spec, which is then copied into
    // a fresh shell.
    const ma::Resource all = with_static_actions(section_shell());
    const ma::ActionSpec* spec = all.find_action(id);
    if (spec == nullptr) return std::nullopt;
    return section_shell().with_action(*spec);
}

}  // namespace

ma::Resource sound_resource(const mirn::media::audio::AudioGraph& graph) {
    // The static actions come first. A device pick is added only when its list is non-empty,
    // because a pick with no choices would be useless.
    ma::Resource resource = with_static_actions(section_shell());
    if (!graph.sinks.empty()) {
        resource = std::move(resource).with_action(
            device_choice_action("output-device", node_pairs(graph.sinks, kSoundChoiceLimit)));
    }
    if (!graph.sources.empty()) {
        resource = std::move(resource).with_action(
            device_choice_action("input-device", node_pairs(graph.sources, kSoundChoiceLimit)));
    }
    add_items(resource, graph);
    return resource;
}

ma::Resource sound_resource() {
    // Built on the UI thread: the graph as last read, never the audio server itself.
    std::optional<KnownGraph> known = audio_graph_listing().current();
    // The graph is used only if the optional is present and its inner value tests true. Otherwise
    // an empty graph yields just the static actions.
    return sound_resource(known && *known ? **known : mirn::media::audio::AudioGraph{});
}

// The catalogue inputs are ignored, and the sound content always comes from the listing.
void sound_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    append_actions(resource, sound_resource());
}

std::optional<ma::ActionBinding<bool>> sound_switch_binding(std::string_view action_id) {
    // Only the two switch actions are accepted. Any other id returns nullopt, even if it names an
    // existing action.
    auto copy = static_action_copy(action_id, {"muted", "mono"});
    if (!copy) return std::nullopt;
    return actions::switch_binding_by_id(*copy, action_id);
}

std::optional<ma::ActionBinding<double>> sound_level_binding(std::string_view action_id) {
    // Only the three level actions are accepted here. "volume" means the output volume, not a
    // stream's volume.
    auto copy = static_action_copy(action_id, {"volume", "input-volume", "balance"});
    if (!copy) return std::nullopt;
    return ma::ActionBinding<double>::for_spec(*copy, action_id,
                                               level_converter());
}

std::optional<ma::ActionBinding<std::string>> sound_device_choice_binding(
    std::string_view action_id, std::span<const LabelledId> choices) {
    // The catalogue truncates longer lists to kSoundChoiceLimit, but this binding refuses them
    // instead, and it also refuses an empty list.
    if (choices.empty() || choices.size() > kSoundChoiceLimit) return std::nullopt;
    if (action_id != "output-device" && action_id != "input-device") return std::nullopt;
    const ma::Resource copy =
        section_shell().with_action(device_choice_action(action_id, choices));
    return ma::ActionBinding<std::string>::for_spec(copy, action_id,
                                                    actions::converter(actions::choice_value_args));
}

std::optional<ma::ActionBinding<ma::Unit>> sound_action_binding(std::string_view action_id) {
    // Each call rebuilds the full resource from the current listing, so the id may resolve to a
    // diagnostic row or another parameterless action, depending on the graph.
    return ma::ActionBinding<ma::Unit>::unit_for(sound_resource(), action_id);
}

std::optional<ma::ActionBinding<std::string>> audio_device_profile_binding(
    std::uint32_t device_id, std::span<const LabelledId> profiles) {
    // The title is generated from the device id here, while the catalogue item uses the device's
    // name. Only the profile spec matters for the binding.
    if (profiles.empty() || profiles.size() > kSoundProfileLimit) return std::nullopt;
    const ma::Resource copy =
        device_shell(device_id, "Audio device " + std::to_string(device_id))
            .with_action(profile_action(device_id, profiles));
    return ma::ActionBinding<std::string>::for_spec(copy, "profile",
                                                    actions::converter(actions::choice_value_args));
}

std::optional<ma::ActionBinding<std::string>> audio_stream_route_binding(
    std::uint32_t stream_id, bool playback, const std::string& label,
    std::span<const LabelledId> devices) {
    // An empty device list is accepted, which leaves only the "Default" choice.
    if (devices.size() > kSoundRouteDeviceLimit) return std::nullopt;
    const ma::Resource copy =
        stream_shell(stream_id, playback, label).with_action(route_action(stream_id, playback, devices));
    return ma::ActionBinding<std::string>::for_spec(copy, "route",
                                                    actions::converter(actions::choice_value_args));
}

std::optional<ma::ActionBinding<double>> audio_stream_volume_binding(std::uint32_t stream_id,
                                                                     bool playback,
                                                                     const std::string& label) {
    // The label only names the shell resource. The binding is found by the fixed id "volume".
    const ma::Resource copy =
        stream_shell(stream_id, playback, label).with_action(stream_volume_action(stream_id));
    return ma::ActionBinding<double>::for_spec(copy, "volume",
                                               level_converter());
}

std::optional<ma::ActionBinding<bool>> audio_stream_mute_binding(std::uint32_t stream_id,
                                                                 bool playback,
                                                                 const std::string& label) {
    const ma::Resource copy =
        stream_shell(stream_id, playback, label).with_action(stream_mute_action(stream_id));
    // The mute spec is looked up by the fixed id "muted" on a shell holding only that action.
    return actions::switch_binding_by_id(copy, "muted");
}

}  // namespace settings::panes::sound
