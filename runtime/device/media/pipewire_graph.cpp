/*
 * Turns pw-dump's JSON into an AudioGraph of sinks, sources, streams and sound cards.
 * graph_from_dump splits the tool's output into arrays and merges them into one object set before
 * building the graph. graph_from_objects walks a list of objects once, building nodes, streams and
 * devices from their properties while gathering the session's default metadata and the per-stream
 * targets on the side. Defaults are marked and stream targets resolved only after the walk, so the
 * order in which objects are listed does not matter. Every list stops growing at the bounded_text
 * list limit.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <vector>

#include "bounded_text/bounded_text.hpp"
#include "media/pipewire.hpp"
#include "media/pipewire_object_set.hpp"
#include "media/pipewire_objects.hpp"
#include "media/pipewire_watch_batches.hpp"

// PipeWire's description of its graph: one JSON object per object of the server, each with its
// id, its type, and an "info" block of properties and parameters (nodes, devices), or a list of
// entries (metadata).
namespace mirn::media::pipewire {
namespace {

using audio::AudioDevice;
using audio::AudioGraph;
using audio::AudioNode;
using audio::AudioProfile;
using audio::AudioStream;
using nlohmann::json;

// Only objects of these three types contribute to the graph; any other type is skipped.
constexpr std::string_view kNodeType = "PipeWire:Interface:Node";
constexpr std::string_view kDeviceType = "PipeWire:Interface:Device";
constexpr std::string_view kMetadataType = "PipeWire:Interface:Metadata";

// Answers null for a non-object, a missing key or a JSON null, so callers can chain lookups
// through absent levels without checking each level's type.
const json* member(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Non-string values and empty strings both count as absent, which lets the or_else chains below
// fall through to the next property.
std::optional<std::string> text_of(const json& object, std::string_view key) {
    const json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    std::string text = value->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// A text the page shows, cut to a name's length; names the graph is matched by are kept whole.
std::optional<std::string> shown_text_of(const json& object, std::string_view key) {
    auto text = text_of(object, key);
    if (text) *text = mirn::bounded_text::name_of(*text);
    return text;
}

// Adds to one of the graph's lists while it holds fewer than a list's bound: a server may
// describe 100,000 nodes, which no page shows nor a person looks through.
template <class T>
bool add_within_bound(std::vector<T>& list, T item) {
    // Returns false once the list is full, so callers can stop early or skip work tied to the
    // item, as device_from and graph_from_objects do.
    if (list.size() >= mirn::bounded_text::kListLimit) return false;
    list.push_back(std::move(item));
    return true;
}

// Properties hold numbers as numbers or as texts, depending on who set them.
std::optional<std::uint32_t> number_of(const json& object, std::string_view key) {
    const json* value = member(object, key);
    if (value == nullptr) return std::nullopt;
    // Negative integers are refused. String values go through stoul, so "42" reads as 42 and "abc"
    // reads as absent.
    if (value->is_number_unsigned()) return value->get<std::uint32_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
        return static_cast<std::uint32_t>(value->get<std::int64_t>());
    }
    if (value->is_string()) {
        try {
            const unsigned long parsed = std::stoul(value->get<std::string>());
            return static_cast<std::uint32_t>(parsed);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A shared static empty object lets props_of return a reference even when an object has no
// properties.
const json& empty_object() {
    static const json empty = json::object();
    return empty;
}

// Reads info.props. When either level is missing or not an object, lookups on the result find
// nothing.
const json& props_of(const json& object) {
    const json* info = member(object, "info");
    const json* props = info != nullptr ? member(*info, "props") : nullptr;
    return props != nullptr && props->is_object() ? *props : empty_object();
}

// The first entry of an info parameter such as "Props" or "Profile".
const json* first_param(const json& object, std::string_view name) {
    const json* info = member(object, "info");
    const json* params = info != nullptr ? member(*info, "params") : nullptr;
    const json* list = params != nullptr ? member(*params, name) : nullptr;
    // An empty array is treated like a missing one, so callers never take the front of an empty
    // list.
    if (list == nullptr || !list->is_array() || list->empty()) return nullptr;
    return &list->front();
}

// Unlike first_param, this returns the whole array, possibly empty, for parameters such as
// EnumProfile that list several entries.
const json* params_of(const json& object, std::string_view name) {
    const json* info = member(object, "info");
    const json* params = info != nullptr ? member(*info, "params") : nullptr;
    const json* list = params != nullptr ? member(*params, name) : nullptr;
    return list != nullptr && list->is_array() ? list : nullptr;
}

// The level as wpctl shows it: the cube root of the mean linear channel volume.
std::optional<float> level_of_node(const json& object) {
    const json* props = first_param(object, "Props");
    if (props == nullptr) return std::nullopt;
    const json* channels = member(*props, "channelVolumes");
    // The linear channel volumes are averaged before the cube root is taken. For example, [0.064,
    // 0.064] averages to 0.064, whose cube root is 0.4. Non-numeric entries add 0 but still count
    // in the divisor.
    if (channels != nullptr && channels->is_array() && !channels->empty()) {
        double sum = 0.0;
        for (const json& v : *channels) sum += v.is_number() ? v.get<double>() : 0.0;
        return static_cast<float>(std::cbrt(sum / static_cast<double>(channels->size())));
    }
    // Without channelVolumes, a single linear volume is used; for example, 0.125 gives 0.5.
    const json* volume = member(*props, "volume");
    if (volume != nullptr && volume->is_number()) {
        return static_cast<float>(std::cbrt(volume->get<double>()));
    }
    return std::nullopt;
}

// A mute flag that is missing or not a boolean reads as not muted.
bool muted_node(const json& object) {
    const json* props = first_param(object, "Props");
    const json* mute = props != nullptr ? member(*props, "mute") : nullptr;
    return mute != nullptr && mute->is_boolean() && mute->get<bool>();
}

// Tries a positive audio.channels first, then the length of the Props channelMap, then the words
// of audio.position. It falls back to 2 when none of them gives a count.
std::uint32_t channel_count(const json& object) {
    const json& props = props_of(object);
    if (auto channels = number_of(props, "audio.channels"); channels && *channels > 0) {
        return *channels;
    }
    if (const json* values = first_param(object, "Props")) {
        const json* map = member(*values, "channelMap");
        if (map != nullptr && map->is_array() && !map->empty()) {
            return static_cast<std::uint32_t>(map->size());
        }
    }
    if (auto position = text_of(props, "audio.position")) {
        // "[ FL FR ]" or "FL,FR"
        std::uint32_t count = 0;
        bool in_word = false;
        for (char c : *position) {
            // Spaces, commas and brackets separate positions, so each run of other characters is
            // one channel; "[ FL FR LFE ]" counts 3.
            const bool word = c != ' ' && c != ',' && c != '[' && c != ']';
            if (word && !in_word) ++count;
            in_word = word;
        }
        if (count > 0) return count;
    }
    return 2;
}

// A metadata value: a JSON text such as {"name":"alsa_output..."} or a plain text.
std::optional<std::string> metadata_name(const json& value) {
    // A string value is first parsed as JSON, and text that is not JSON is returned as it is. An
    // object yields its "name" member, a JSON string yields itself, and an unsigned number yields
    // its decimal text, so "42" gives "42". Anything else, such as a negative number, yields
    // nothing.
    json parsed = value;
    if (value.is_string()) {
        parsed = json::parse(value.get<std::string>(), nullptr, false);
        if (parsed.is_discarded()) return value.get<std::string>();
    }
    if (parsed.is_object()) return text_of(parsed, "name");
    if (parsed.is_string()) return parsed.get<std::string>();
    if (parsed.is_number_unsigned()) return std::to_string(parsed.get<std::uint64_t>());
    return std::nullopt;
}

struct Metadata {
    // The session manager's "default" metadata was there: without a session manager it is not.
    bool session_defaults = false;
    std::optional<std::string> default_sink;
    std::optional<std::string> default_source;
    // Per stream id: the target the stream was sent to, a node name or serial.
    std::map<std::uint32_t, std::string> targets;
};

void read_default_metadata(const json& object, Metadata& out) {
    // The name is looked for in info.props and then in a top-level props block; metadata objects
    // with any other name are ignored.
    if (text_of(props_of(object), "metadata.name").value_or("") != "default") {
        const json* props = member(object, "props");
        if (props == nullptr || text_of(*props, "metadata.name").value_or("") != "default") return;
    }
    out.session_defaults = true;
    const json* entries = member(object, "metadata");
    if (entries == nullptr || !entries->is_array()) return;
    std::optional<std::string> configured_sink;
    std::optional<std::string> configured_source;
    for (const json& entry : *entries) {
        const auto subject = number_of(entry, "subject");
        const auto key = text_of(entry, "key");
        const json* value = member(entry, "value");
        if (!subject || !key || value == nullptr) continue;
        // Subject 0 carries the session-wide defaults; any other subject is a stream id whose
        // target is recorded.
        if (*subject == 0) {
            if (*key == "default.audio.sink") out.default_sink = metadata_name(*value);
            if (*key == "default.audio.source") out.default_source = metadata_name(*value);
            if (*key == "default.configured.audio.sink") configured_sink = metadata_name(*value);
            if (*key == "default.configured.audio.source") {
                configured_source = metadata_name(*value);
            }
        } else if (*key == "target.object" || *key == "target.node") {
            if (auto target = metadata_name(*value)) {
                // "target.object" wins over the older "target.node".
                if (*key == "target.object" || !out.targets.contains(*subject)) {
                    out.targets[*subject] = *target;
                }
            }
        }
    }
    // The configured defaults are used only when the current default key is absent, so the current
    // value wins when both are present.
    if (!out.default_sink) out.default_sink = configured_sink;
    if (!out.default_source) out.default_source = configured_source;
}

AudioNode node_from(const json& object, std::uint32_t id) {
    const json& props = props_of(object);
    AudioNode node;
    node.id = id;
    // route_target is the node's serial, the value route_stream writes as target.object, or the id
    // when there is no serial. A missing node.name likewise falls back to the id as text.
    node.route_target = number_of(props, "object.serial").value_or(id);
    node.node_name = text_of(props, "node.name").value_or(std::to_string(id));
    node.display_name = shown_text_of(props, "node.description")
                            .or_else([&] { return shown_text_of(props, "node.nick"); })
                            .value_or(mirn::bounded_text::name_of(node.node_name));
    node.codec = shown_text_of(props, "api.bluez5.codec");
    node.channels = channel_count(object);
    // An unreadable level shows as full volume. Every level is clamped to 0..1, since the cube
    // root of a boosted linear volume exceeds 1.
    node.volume = std::clamp(level_of_node(object).value_or(1.0F), 0.0F, 1.0F);
    node.muted = muted_node(object);
    return node;
}

AudioStream stream_from(const json& object, std::uint32_t id, bool playback) {
    const json& props = props_of(object);
    AudioStream stream;
    stream.id = id;
    stream.name = shown_text_of(props, "application.name")
                      .or_else([&] { return shown_text_of(props, "node.description"); })
                      .or_else([&] { return shown_text_of(props, "node.name"); })
                      .value_or("Stream " + std::to_string(id));
    stream.description = shown_text_of(props, "media.name");
    // A media name identical to the stream's name adds nothing, so it is dropped.
    if (stream.description == stream.name) stream.description.reset();
    // Left unset when the node has no readable level, unlike node_from, which defaults to 1 and
    // clamps.
    stream.volume = level_of_node(object);
    stream.playback = playback;
    stream.muted = muted_node(object);
    return stream;
}

AudioDevice device_from(const json& object, std::uint32_t id) {
    const json& props = props_of(object);
    AudioDevice device;
    device.id = id;
    device.name = shown_text_of(props, "device.description")
                      .or_else([&] { return shown_text_of(props, "device.nick"); })
                      .or_else([&] { return shown_text_of(props, "device.name"); })
                      .value_or("Sound card " + std::to_string(id));
    if (const json* profiles = params_of(object, "EnumProfile")) {
        for (const json& p : *profiles) {
            const auto index = number_of(p, "index");
            if (!index) continue;
            AudioProfile profile;
            profile.index = *index;
            profile.label = shown_text_of(p, "description")
                                .or_else([&] { return shown_text_of(p, "name"); })
                                .value_or("Profile " + std::to_string(*index));
            // Only an explicit "no" makes a profile unavailable; a missing field counts as
            // available.
            profile.available = text_of(p, "available").value_or("yes") != "no";
            // Once the profile list is full, the remaining entries are not read.
            if (!add_within_bound(device.profiles, std::move(profile))) break;
        }
    }
    // The active profile is the index in the first Profile parameter, or unset when there is none.
    if (const json* active = first_param(object, "Profile"))
        device.active_profile = number_of(*active, "index");
    return device;
}

// Matches the flag when it is boolean true or the text "true"; any other value, or no flag, keeps
// the stream in the graph.
bool own_stream(const json& object) {
    const json* flag = member(props_of(object), kOwnStreamProperty);
    return flag != nullptr && ((flag->is_boolean() && flag->get<bool>()) ||
                               (flag->is_string() && flag->get<std::string>() == "true"));
}

// The target a stream asked for itself, by name or serial ("0" or "-1": none).
std::optional<std::string> requested_target(const json& props) {
    auto target =
        text_of(props, "target.object").or_else([&] { return text_of(props, "node.target"); });
    // Empty values are already absent through text_of; "0" and "-1" are treated the same way, as
    // no target.
    if (target == "0" || target == "-1") return std::nullopt;
    return target;
}

// A stream's target names its node by name, by serial, or (older servers) by id.
std::optional<std::uint32_t> resolve_target(const std::vector<AudioNode>& nodes,
                                            const std::string& target) {
    // Name and serial are tried on every node before any id match. So with target "57", a node
    // whose serial is 57 wins over another node whose id is 57.
    for (const AudioNode& node : nodes) {
        if (node.node_name == target || std::to_string(node.route_target) == target) {
            return node.id;
        }
    }
    for (const AudioNode& node : nodes) {
        if (std::to_string(node.id) == target) return node.id;
    }
    return std::nullopt;
}

// Only the first node with the matching name is marked. Nothing is marked when the name is absent
// or matches no node.
void mark_defaults(std::vector<AudioNode>& nodes, const std::optional<std::string>& name) {
    if (!name) return;
    for (AudioNode& node : nodes) {
        if (node.node_name == *name) {
            node.is_default = true;
            return;
        }
    }
}

}  // namespace

AudioGraph graph_from_objects(std::span<const json* const> objects) {
    AudioGraph graph;
    Metadata metadata;
    // Filled only for streams that were actually added, so a stream dropped by the list bound
    // leaves no entry.
    std::map<std::uint32_t, std::optional<std::string>> requested_targets;
    for (const json* each : objects) {
        const json& object = *each;
        const auto id = number_of(object, "id");
        const auto type = text_of(object, "type");
        if (!id || !type) continue;
        if (*type == kMetadataType) {
            // Metadata is only gathered here and applied after the loop, so it may come before or
            // after the nodes it names.
            read_default_metadata(object, metadata);
            continue;
        }
        const json& props = props_of(object);
        const std::string media_class = text_of(props, "media.class").value_or("");
        if (*type == kNodeType) {
            if (media_class == "Audio/Sink") {
                add_within_bound(graph.sinks, node_from(object, *id));
            } else if (media_class == "Audio/Source" || media_class == "Audio/Source/Virtual") {
                add_within_bound(graph.sources, node_from(object, *id));
            } else if (media_class == "Stream/Output/Audio" && !own_stream(object)) {
                if (add_within_bound(graph.playback_streams, stream_from(object, *id, true))) {
                    requested_targets[*id] = requested_target(props);
                }
            } else if (media_class == "Stream/Input/Audio" && !own_stream(object)) {
                if (add_within_bound(graph.recording_streams, stream_from(object, *id, false))) {
                    requested_targets[*id] = requested_target(props);
                }
            }
        } else if (*type == kDeviceType && media_class == "Audio/Device") {
            add_within_bound(graph.devices, device_from(object, *id));
        }
    }
    // True whenever a metadata object named "default" was seen, even one with no entries.
    graph.session_manager = metadata.session_defaults;
    mark_defaults(graph.sinks, metadata.default_sink);
    mark_defaults(graph.sources, metadata.default_source);
    for (auto* streams : {&graph.playback_streams, &graph.recording_streams}) {
        for (AudioStream& stream : *streams) {
            // The session's route for the stream, else the target the application asked for
            // when it connected.
            std::optional<std::string> target;
            if (const auto routed = metadata.targets.find(stream.id);
                routed != metadata.targets.end()) {
                target = routed->second;
            } else {
                // Every stream added above has an entry here, possibly empty, so this lookup does
                // not invent a target.
                target = requested_targets[stream.id];
            }
            if (!target) continue;
            // Playback streams resolve against sinks and recording streams against sources; a
            // target that matches no node leaves target_device empty.
            stream.target_device =
                resolve_target(stream.playback ? graph.sinks : graph.sources, *target);
        }
    }
    return graph;
}

std::expected<AudioGraph, audio::Error> graph_from_dump(std::string_view json_text) {
    // An object that came or went while the tool described the graph is told in an array of
    // its own after the first, as a watch is told it.
    BatchSplitter batches;
    batches.append(json_text);
    ObjectSet objects;
    bool described = false;
    while (auto batch = batches.next()) {
        // Any batch that merge_objects cannot take fails the whole dump with kUnknownForm rather
        // than returning a partial graph.
        if (!merge_objects(objects, *batch)) {
            return std::unexpected(audio::Error{std::string(kUnknownForm)});
        }
        described = true;
    }
    // Nothing but arrays, each whole: an array cut short is no description.
    if (!described || batches.pending() != 0) {
        return std::unexpected(audio::Error{std::string(kUnknownForm)});
    }
    return graph_of(objects);
}

std::expected<AudioGraph, audio::Error> enumerate() {
    auto dump = run_tool("pw-dump", {});
    // An object that goes while the tool describes it (a stream that just ended) can fail one
    // run; the server is asked once more before the graph is called unreadable.
    if (!dump && dump.error().message != kNotRunning) dump = run_tool("pw-dump", {});
    if (!dump) return std::unexpected(dump.error());
    return graph_from_dump(*dump);
}

}  // namespace mirn::media::pipewire
