/*
 * Applies graph changes to the simulated device's state document. Each public function hands
 * change a lambda that looks up the addressed stream, node or card in the document's audio
 * section. The lambda either edits that entry and reports no failure, or returns a failure text.
 * change runs the lambda inside the device's update and turns either update's error or that text
 * into an Error. Ids are matched by a linear search that takes the first entry carrying them.
 */
#include <cmath>
#include <optional>
#include <string>

#include "media/audio_simulated.hpp"
#include "media/graph_document.hpp"

namespace mirn::media::audio::simulated {
namespace {

using mirn::sim_device::Json;

// Runs `fn(audio section) -> optional failure text` on the device; saves when it answers none.
template <class F>
std::expected<void, Error> change(F&& fn) {
    std::optional<std::string> failure;
    // The lambda's answer tells update whether to keep the edit: true only when fn reported no
    // failure.
    auto done = mirn::sim_device::update([&](Json& doc) {
        failure = fn(doc.at("audio"));
        return !failure.has_value();
    });
    // A failed update is reported first, with its own message, even when fn also set a failure.
    if (!done) return std::unexpected(Error{done.error().message});
    if (failure) return std::unexpected(Error{*failure});
    return {};
}

// Linear search that returns the first entry with this id, or null when none has it.
Json* find_id(Json& list, std::uint32_t id) {
    for (Json& item : list) {
        if (item.at("id").get<std::uint32_t>() == id) return &item;
    }
    return nullptr;
}

std::string number(std::uint32_t id) { return std::to_string(id); }

}  // namespace

std::expected<void, Error> set_default_sink(std::uint32_t sink_id) {
    return change([&](Json& audio) -> std::optional<std::string> {
        if (find_id(audio.at("sinks"), sink_id) == nullptr) {
            return "audio output " + number(sink_id) + " is no longer available";
        }
        audio["default_sink"] = sink_id;
        return std::nullopt;
    });
}

std::expected<void, Error> set_default_source(std::uint32_t source_id) {
    return change([&](Json& audio) -> std::optional<std::string> {
        if (find_id(audio.at("sources"), source_id) == nullptr) {
            return "audio input " + number(source_id) + " is no longer available";
        }
        audio["default_source"] = source_id;
        return std::nullopt;
    });
}

std::expected<void, Error> route_stream(std::uint32_t stream_id, std::uint32_t route_target) {
    return change([&](Json& audio) -> std::optional<std::string> {
        Json* stream = find_id(audio.at("streams"), stream_id);
        if (stream == nullptr)
            return "audio stream " + number(stream_id) + " is no longer available";
        // A playback stream can only go to a sink, a recording stream only come from a source.
        Json& nodes = stream->at("playback").get<bool>() ? audio.at("sinks") : audio.at("sources");
        // The match is on the node's route target, but the stream's target is stored as the node's
        // id: a sink with id 42 and route target 7 is chosen by route_stream(s, 7) and recorded as
        // target 42.
        for (const Json& node : nodes) {
            if (node.at("route_target").get<std::uint32_t>() == route_target) {
                (*stream)["target"] = node.at("id");
                return std::nullopt;
            }
        }
        return "audio route target " + number(route_target) + " is no longer available";
    });
}

std::expected<void, Error> unroute_stream(std::uint32_t stream_id) {
    return change([&](Json& audio) -> std::optional<std::string> {
        Json* stream = find_id(audio.at("streams"), stream_id);
        if (stream == nullptr)
            return "audio stream " + number(stream_id) + " is no longer available";
        (*stream)["target"] = nullptr;
        return std::nullopt;
    });
}

std::expected<void, Error> set_node_volume(std::uint32_t node_id, float volume) {
    // isfinite is needed because NaN fails both comparisons and would otherwise pass; the check
    // runs before the document is opened, so a bad value never starts an update.
    if (!std::isfinite(volume) || volume < 0.0F || volume > 1.0F) {
        return std::unexpected(Error{"audio volume must be between 0 and 1"});
    }
    return change([&](Json& audio) -> std::optional<std::string> {
        // Streams are searched before sinks and sources, so an id found in more than one list
        // changes only the first match.
        for (const char* list : {"streams", "sinks", "sources"}) {
            if (Json* node = find_id(audio.at(list), node_id)) {
                (*node)["volume"] = volume;
                return std::nullopt;
            }
        }
        return "audio node " + number(node_id) + " is no longer available";
    });
}

std::expected<void, Error> set_node_mute(std::uint32_t node_id, bool muted) {
    return change([&](Json& audio) -> std::optional<std::string> {
        for (const char* list : {"streams", "sinks", "sources"}) {
            if (Json* node = find_id(audio.at(list), node_id)) {
                (*node)["muted"] = muted;
                return std::nullopt;
            }
        }
        return "audio node " + number(node_id) + " is no longer available";
    });
}

std::expected<void, Error> set_device_profile(std::uint32_t device_id,
                                              std::uint32_t profile_index) {
    return change([&](Json& audio) -> std::optional<std::string> {
        Json* device = find_id(audio.at("devices"), device_id);
        if (device == nullptr)
            return "audio hardware " + number(device_id) + " is no longer available";
        // The first profile with the requested index decides: an unavailable one fails with its
        // label, and no match at all fails naming the card.
        for (const Json& profile : device->at("profiles")) {
            if (profile.at("index").get<std::uint32_t>() != profile_index) continue;
            if (!profile.at("available").get<bool>()) {
                return "audio profile \"" + profile.at("label").get<std::string>() +
                       "\" is not available";
            }
            (*device)["active_profile"] = profile_index;
            return std::nullopt;
        }
        return "audio profile " + number(profile_index) + " does not exist on " +
               device->at("name").get<std::string>();
    });
}

}  // namespace mirn::media::audio::simulated
