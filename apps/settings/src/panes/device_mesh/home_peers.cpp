/*
 * Reads and writes the home-peer JSON files under the identity root. read_limited caps every read
 * at home_peer_file_limit. read_or_empty turns a missing, oversized or malformed file into an
 * empty value. Health is written atomically, but not over a present file that cannot be read.
 * Pending decommissions count only when the file holds a non-empty JSON array.
 */
#include "panes/device_mesh/home_peers.hpp"

#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "atomic_file/atomic_file.hpp"
#include "json/json.hpp"
#include "json/pretty.hpp"
#include "panes/device_mesh/identity_root.hpp"

namespace settings::device_mesh {
namespace {

std::optional<std::string> read_limited(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > home_peer_file_limit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The buffer is one byte larger than the reported size, so a file that grew after file_size is
    // noticed. With size 1,048,576 the buffer holds 1,048,577 bytes, and reading that many exceeds
    // the limit and returns nullopt.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.gcount() > static_cast<std::streamsize>(home_peer_file_limit)) return std::nullopt;
    // Trims to the bytes actually read, which is shorter when the file shrank or matched its size.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

template <class T>
T read_or_empty(const std::filesystem::path& path) {
    const auto text = read_limited(path);
    if (!text) return T{};
    auto value = mirn::json::read<T>(*text);
    return value ? std::move(*value) : T{};
}

}  // namespace

std::filesystem::path home_peers_path() { return identity_root() / "home-peers.json"; }
std::filesystem::path home_peer_health_path() { return identity_root() / "home-peer-health.json"; }
std::filesystem::path pending_decommissions_path() {
    return identity_root() / "pending-home-peer-decommissions.json";
}

std::vector<mirn_relay_protocol::HomePeerRegistration> load_home_peers() {
    return read_or_empty<std::vector<mirn_relay_protocol::HomePeerRegistration>>(home_peers_path());
}

std::map<std::string, std::uint64_t> load_home_peer_health() {
    return read_or_empty<std::map<std::string, std::uint64_t>>(home_peer_health_path());
}

std::expected<void, std::string> write_home_peer_health(
    const std::map<std::string, std::uint64_t>& last_seen) {
    mirn::json::Value::Object members;
    // std::map iterates in key order, so the written object lists servers sorted.
    for (const auto& [server, millis] : last_seen) members.emplace_back(server, millis);
    auto text = mirn::json::write_pretty(mirn::json::Value(std::move(members)));
    if (!text) return std::unexpected(text.error());
    const std::filesystem::path path = home_peer_health_path();
    // What stands there but cannot be read is not ours to replace.
    std::error_code error;
    // symlink_status makes a dangling link count as present. Since it cannot be read, the write is
    // refused.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error)) &&
        !read_limited(path)) {
        return std::unexpected(path.string() + " exists but cannot be read");
    }
    // Mode 0600 gives read and write to the owner only.
    return mirn::atomic_file::write(path, *text, 0600);
}

bool decommissions_pending() {
    const auto text = read_limited(pending_decommissions_path());
    if (!text) return false;
    const auto value = mirn::json::read<mirn::json::Value>(*text);
    // A non-array, an empty array or unreadable text all count as nothing pending.
    return value && value->as_array() != nullptr && !value->as_array()->empty();
}

}  // namespace settings::device_mesh
