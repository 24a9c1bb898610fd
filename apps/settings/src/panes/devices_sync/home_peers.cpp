/*
 * Reads and writes the home-server files under the identity root, each read capped at
 * `kHomePeerFileLimit`. `read_as` tells three cases apart: a missing file gives an empty T, while
 * an unreadable or malformed file gives a reason. `load_home_peers` keeps that reason, the health
 * map drops it and falls back to empty, and `decommissions_pending` only asks whether the array
 * has elements. `write_home_peer_health` checks that any existing file reads before it replaces
 * the whole file.
 */
#include "panes/devices_sync/home_peers.hpp"

#include <fmt/format.h>

#include <optional>

#include "atomic_file/atomic_file.hpp"
#include "atomic_file/safe_read.hpp"
#include "json/json.hpp"
#include "json/pretty.hpp"
#include "device_fleet/identity_root.hpp"

namespace settings::panes::devices_sync {

using mirn::device_fleet::identity_root;
namespace {

// The file's bytes; none when it is missing, over the limit or unreadable.
std::optional<std::string> read_limited(const std::filesystem::path& path) {
    // `read_document` fails when the file cannot be read or is over the limit, and succeeds with
    // no text when the file is missing. All of these come out as none here.
    auto text = mirn::atomic_file::read_document(path, {.size_limit = kHomePeerFileLimit});
    if (!text || !*text) return std::nullopt;
    return std::move(**text);
}

// The file as a T; an empty one when it is not there; why, when it does not read.
template <class T>
std::expected<T, std::string> read_as(const std::filesystem::path& path, std::string_view what) {
    auto text = mirn::atomic_file::read_document(path, {.size_limit = kHomePeerFileLimit});
    if (!text) {
        return std::unexpected(fmt::format(
            "{} could not be read: {}", path.string(),
            text.error().over_limit ? "it is larger than 1 MiB" : text.error().reason));
    }
    // A missing file is not an error: it gives an empty vector or map, since no server has been
    // paired yet.
    if (!*text) return T{};
    auto value = mirn::json::read<T>(**text);
    if (!value) {
        return std::unexpected(
            fmt::format("{} is not {}: {}", path.string(), what, value.error().message));
    }
    return std::move(*value);
}

template <class T>
T read_or_empty(const std::filesystem::path& path) {
    // The description is empty because any error is thrown away and replaced by an empty T.
    return read_as<T>(path, "").value_or(T{});
}

}  // namespace

std::filesystem::path home_peers_path() { return identity_root() / "home-peers.json"; }
std::filesystem::path home_peer_health_path() { return identity_root() / "home-peer-health.json"; }
std::filesystem::path pending_decommissions_path() {
    return identity_root() / "pending-home-peer-decommissions.json";
}

HomePeers load_home_peers() {
    auto read = read_as<std::vector<mirn::relay_protocol::HomePeerRegistration>>(
        home_peers_path(), "a valid list of home servers");
    // On failure the registrations are empty and the reason is kept, so the page can show it.
    if (!read) return {{}, std::move(read.error())};
    return {std::move(*read), std::nullopt};
}

std::map<std::string, std::uint64_t> load_home_peer_health() {
    return read_or_empty<std::map<std::string, std::uint64_t>>(home_peer_health_path());
}

std::expected<void, std::string> write_home_peer_health(
    const std::map<std::string, std::uint64_t>& last_seen) {
    mirn::json::Value::Object members;
    // `std::map` iterates in key order, so the written object lists servers sorted by name.
    for (const auto& [server, millis] : last_seen) members.emplace_back(server, millis);
    auto text = mirn::json::write_pretty(mirn::json::Value(std::move(members)));
    if (!text) return std::unexpected(text.error());
    const std::filesystem::path path = home_peer_health_path();
    // What stands there but cannot be read is not ours to replace.
    if (auto existing = mirn::atomic_file::read_document(path, {.size_limit = kHomePeerFileLimit});
        !existing) {
        return std::unexpected(path.string() + " exists but cannot be read: " +
                               existing.error().reason);
    }
    // Mode 0600 leaves the file readable and writable by its owner only.
    return mirn::atomic_file::write(path, *text, 0600);
}

bool decommissions_pending() {
    const auto text = read_limited(pending_decommissions_path());
    if (!text) return false;
    const auto value = mirn::json::read<mirn::json::Value>(*text);
    // Anything that is not a non-empty array counts as nothing pending. For example, "[]", "{}"
    // and malformed text all give false.
    return value && value->as_array() != nullptr && !value->as_array()->empty();
}

}  // namespace settings::panes::devices_sync
