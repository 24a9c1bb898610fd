/*
 * Builds an AudioGraph from the simulated device's audio section and answers lookups on a graph.
 * graph_from_document copies sinks, sources, streams and cards into typed structs. It marks a node
 * as default when its id equals the section's default id, and it sorts streams into playback and
 * recording by their flag. The lookups return the first matching element or null.
 * topology_signature folds the structural fields into one 64-bit hash, which separates a change of
 * layout from a change of levels. simulated::enumerate reads the document once and returns the
 * graph built from it.
 */
#include "media/audio_graph.hpp"

#include <optional>

#include "bounded_text/bounded_text.hpp"
#include "media/audio_simulated.hpp"
#include "media/graph_document.hpp"

namespace mirn::media::audio {
namespace detail {
namespace {

using mirn::sim_device::Json;

template <class T>
std::optional<T> optional_value(const Json& object, const char* key) {
    // An absent key and an explicit null both count as no value.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return it->get<T>();
}

AudioNode node_from(const Json& j, std::uint32_t default_id) {
    AudioNode node;
    node.id = j.at("id").get<std::uint32_t>();
    node.route_target = j.at("route_target").get<std::uint32_t>();
    node.node_name = j.at("node_name").get<std::string>();
    node.display_name = j.at("display_name").get<std::string>();
    node.codec = optional_value<std::string>(j, "codec");
    node.channels = j.at("channels").get<std::uint32_t>();
    node.volume = j.at("volume").get<float>();
    node.muted = j.at("muted").get<bool>();
    // A missing default reads as 0, so it matches only a node whose id is 0.
    node.is_default = node.id == default_id;
    return node;
}

// Whether one of the graph's lists holds fewer than PipeWire's reading keeps of it: the page
// says a list this long may have been cut, which would be untrue of one read whole.
template <class T>
bool within_bound(const std::vector<T>& list) {
    // A list already holding kListLimit entries takes no more, so at most kListLimit are kept and
    // any beyond are dropped without an error.
    return list.size() < mirn::bounded_text::kListLimit;
}

}  // namespace

AudioGraph graph_from_document(const Json& audio) {
    AudioGraph graph;
    const auto default_sink = optional_value<std::uint32_t>(audio, "default_sink").value_or(0);
    const auto default_source = optional_value<std::uint32_t>(audio, "default_source").value_or(0);
    for (const Json& j : audio.at("sinks")) {
        // Sink and source entries past the bound are skipped without being parsed.
        if (within_bound(graph.sinks)) graph.sinks.push_back(node_from(j, default_sink));
    }
    for (const Json& j : audio.at("sources")) {
        if (within_bound(graph.sources)) graph.sources.push_back(node_from(j, default_source));
    }
    for (const Json& j : audio.at("streams")) {
        AudioStream stream;
        stream.id = j.at("id").get<std::uint32_t>();
        stream.name = j.at("name").get<std::string>();
        stream.description = optional_value<std::string>(j, "description");
        stream.target_device = optional_value<std::uint32_t>(j, "target");
        stream.volume = optional_value<float>(j, "volume");
        stream.playback = j.at("playback").get<bool>();
        stream.muted = j.at("muted").get<bool>();
        auto& streams = stream.playback ? graph.playback_streams : graph.recording_streams;
        // A stream is parsed before its list is chosen, so one past its list's bound is still read
        // and then dropped; playback and recording lists are bounded separately.
        if (within_bound(streams)) streams.push_back(std::move(stream));
    }
    for (const Json& j : audio.at("devices")) {
        // Cards stop the loop at the bound instead of skipping entries, and a card's own profile
        // list has no bound.
        if (!within_bound(graph.devices)) break;
        AudioDevice device;
        device.id = j.at("id").get<std::uint32_t>();
        device.name = j.at("name").get<std::string>();
        device.active_profile = optional_value<std::uint32_t>(j, "active_profile");
        for (const Json& p : j.at("profiles")) {
            device.profiles.push_back(AudioProfile{p.at("index").get<std::uint32_t>(),
                                                   p.at("label").get<std::string>(),
                                                   p.at("available").get<bool>()});
        }
        graph.devices.push_back(std::move(device));
    }
    return graph;
}

}  // namespace detail

std::string AudioStream::label() const {
    // An empty description counts as none: a stream named "Music" with description "" is labelled
    // just "Music".
    if (description && !description->empty()) return name + " · " + *description;
    return name;
}

namespace {

template <class T, class Pred>
const T* first_where(const std::vector<T>& items, Pred pred) {
    // The result points into the graph's own vector, or is null when nothing matches; among
    // duplicates the first one wins.
    for (const T& item : items) {
        if (pred(item)) return &item;
    }
    return nullptr;
}

// FNV-1a over the structure's words.
struct Signature {
    std::uint64_t value = 14695981039346656037ULL;
    // Each word goes in as eight bytes, least significant first, and each byte is XORed in before
    // the multiply.
    void add(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (i * 8)) & 0xff;
            value *= 1099511628211ULL;
        }
    }
    void add(const std::string& text) {
        // The length goes in first, so "ab" then "c" hashes apart from "a" then "bc"; each
        // character then goes in as a full eight-byte word.
        add(text.size());
        for (unsigned char c : text) add(static_cast<std::uint64_t>(c));
    }
};

}  // namespace

const AudioNode* AudioGraph::default_sink() const {
    return first_where(sinks, [](const AudioNode& n) { return n.is_default; });
}

const AudioNode* AudioGraph::default_source() const {
    return first_where(sources, [](const AudioNode& n) { return n.is_default; });
}

const AudioNode* AudioGraph::sink_by_id(std::uint32_t id) const {
    return first_where(sinks, [id](const AudioNode& n) { return n.id == id; });
}

const AudioNode* AudioGraph::source_by_id(std::uint32_t id) const {
    return first_where(sources, [id](const AudioNode& n) { return n.id == id; });
}

const AudioDevice* AudioGraph::device_by_id(std::uint32_t id) const {
    return first_where(devices, [id](const AudioDevice& d) { return d.id == id; });
}

std::uint64_t AudioGraph::topology_signature() const {
    Signature s;
    for (const auto* nodes : {&sinks, &sources}) {
        // Each list's size goes in before its members, so a node moving from sinks to sources
        // changes the hash.
        s.add(nodes->size());
        for (const AudioNode& n : *nodes) {
            s.add(n.id);
            s.add(n.node_name);
            s.add(n.display_name);
            // Volume, mute, default flag, route target and codec are left out, so changing any of
            // them leaves the signature as it was.
            s.add(n.channels);
        }
    }
    for (const auto* streams : {&playback_streams, &recording_streams}) {
        s.add(streams->size());
        for (const AudioStream& st : *streams) {
            s.add(st.id);
            s.add(st.name);
        }
    }
    s.add(devices.size());
    for (const AudioDevice& d : devices) {
        s.add(d.id);
        for (const AudioProfile& p : d.profiles) {
            s.add(p.index);
            // Card names, profile labels and the active profile are left out; a profile becoming
            // available or unavailable does change the signature.
            s.add(p.available ? 1U : 0U);
        }
    }
    return s.value;
}

namespace simulated {

std::expected<AudioGraph, Error> enumerate() {
    std::optional<AudioGraph> graph;
    auto done = mirn::sim_device::read([&](const mirn::sim_device::Json& doc) {
        graph = detail::graph_from_document(doc.at("audio"));
    });
    // A failed read is returned before `graph` is dereferenced.
    if (!done) return std::unexpected(Error{done.error().message});
    return std::move(*graph);
}

}  // namespace simulated
}  // namespace mirn::media::audio
