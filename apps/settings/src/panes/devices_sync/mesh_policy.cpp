/*
 * Builds what the privileged policy helper receives. `policy_text` first checks that the identity
 * root's bytes are valid UTF-8, because the root must appear inside the JSON. It then writes the
 * configuration as a single object. `replication_policy` derives the replication field from the
 * first workspace binding. `apply_command` gives the helper's command line, and `command_message`
 * turns helper output into one quotable line.
 */
#include "panes/devices_sync/mesh_policy.hpp"

#include "bounded_text/bounded_text.hpp"
#include "json/writer.hpp"

namespace settings::panes::devices_sync {
namespace {

namespace relay = mirn::relay_protocol;

// The length of the valid UTF-8 sequence at `text[at]`, or 0 when none starts there.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // A byte below 0x80 is a complete one-byte ASCII sequence.
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    // Lead bytes 0xc0 and 0xc1 are excluded because they could only start overlong two-byte forms.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Narrowing the second byte's range for these lead bytes rejects overlong three-byte forms
        // and surrogate code points, as UTF-8 requires.
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // The same narrowing rejects overlong four-byte forms and code points above U+10FFFF.
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        // Only the second byte uses the narrowed bounds; later continuation bytes just need to be
        // in 0x80..0xbf. For example, 0xc3 0xa9 gives length 2.
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xbf;
        if (next < min || next > max) return 0;
    }
    return length;
}

bool valid_utf8(std::string_view text) {
    // The loop steps by whole sequences, so a single bad or truncated sequence anywhere rejects
    // the whole text.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_sequence(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace

relay::ReplicationPolicy replication_policy(const relay::RelayConfig& config) {
    // The policy reports only the first binding's replication. With no bindings it reports
    // on-demand.
    return config.workspaces.empty() ? relay::ReplicationPolicy::on_demand
                                     : config.workspaces.front().replication;
}

std::expected<std::string, std::string> policy_text(const relay::RelayConfig& config,
                                                    const std::filesystem::path& identity_root) {
    // `native()` gives the path's raw bytes, which need not be UTF-8 on a POSIX system.
    const std::string root = identity_root.native();
    if (!valid_utf8(root)) return std::unexpected(std::string(kRootNotUsable));
    mirn::json::Writer w;
    w.begin_object();
    w.key("identity_root");
    w.string(root);
    w.key("role");
    w.string(relay::role_wire_text(config.role));
    w.key("workspace_ids");
    w.begin_array();
    // Workspace ids are written in binding order.
    for (const auto& binding : config.workspaces) w.unsigned_integer(binding.id);
    w.end_array();
    w.key("replication");
    w.string(relay::replication_wire_text(replication_policy(config)));
    w.key("inbound_relay");
    w.boolean(config.inbound_relay);
    w.key("remote_control_relay");
    w.boolean(config.remote_control_relay);
    w.key("app_serving");
    w.boolean(config.app_serving);
    w.key("compute");
    w.boolean(config.compute);
    w.end_object();
    return std::move(w).text();
}

mirn::bounded_command::Command apply_command(const MeshPrograms& programs) {
    // The privilege program comes first, then the control program and "apply", so the control
    // program runs under it.
    return {programs.privilege, {programs.home_peer_control, "apply"}};
}

std::string command_message(std::string_view bytes, std::string_view fallback) {
    return mirn::bounded_text::helper_message_or(bytes, fallback);
}

}  // namespace settings::panes::devices_sync
