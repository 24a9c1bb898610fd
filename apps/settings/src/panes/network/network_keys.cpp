/*
 * Builds the pane's control-document keys by putting a fixed dotted prefix before an SSID, a UUID
 * or a name. It also derives the texts the pane shows from OS readings: profile labels, SIM
 * choices, connectivity words and the policy drop-down texts. The policy texts are the same
 * strings that network_forms.cpp parses back, so a choice left as shown reads as the current
 * value. The list helpers split the comma-separated fields of the IPv4 editor and join stored
 * lists back for display.
 */
#include "panes/network/network_keys.hpp"

#include <fmt/format.h>

#include "preferences/control_doc.hpp"
#include "ui/search/ascii_text.hpp"

namespace settings::panes::network::keys {

// The SSID is appended as typed, so an SSID containing dots adds further dot-separated parts to
// the key.
std::string connect(std::string_view ssid) { return fmt::format("network.connect.{}", ssid); }
std::string join(std::string_view ssid) { return fmt::format("network.join.{}", ssid); }

// Unlike the keys around it, this is a control identifier, already carrying the "settings." prefix
// that control_id adds.
std::string password_field(std::string_view ssid) {
    return "settings.network.password." + std::string(ssid);
}
std::string share(std::string_view uuid) { return fmt::format("network.profile.share.{}", uuid); }
std::string forget(std::string_view uuid) {
    return fmt::format("network.profile.forget.{}", uuid);
}
std::string keep(std::string_view uuid) { return fmt::format("network.profile.keep.{}", uuid); }
std::string confirm_forget(std::string_view uuid) {
    return fmt::format("network.profile.forget_confirm.{}", uuid);
}
// control_id("network.refresh") gives "settings.network.refresh", which is the form of the fixed
// ids in network_keys.hpp.
std::string control_id(std::string_view key) { return fmt::format("settings.{}", key); }
std::string autoconnect(std::string_view uuid) {
    return fmt::format("network.profile.autoconnect.{}", uuid);
}
std::string ipv4(std::string_view field, std::string_view uuid) {
    return fmt::format("network.ipv4.{}.{}", field, uuid);
}
std::string vpn(std::string_view name) { return fmt::format("network.vpn.{}", name); }
std::string corvane(std::string_view name) { return fmt::format("network.corvane.{}", name); }
std::string metered(std::string_view uuid) {
    return fmt::format("network.profile.metered.{}", uuid);
}
std::string mac(std::string_view uuid) { return fmt::format("network.profile.mac.{}", uuid); }
std::string proxy(std::string_view uuid) { return fmt::format("network.profile.proxy.{}", uuid); }
std::string policy(std::string_view uuid) {
    return fmt::format("network.profile.policy.{}", uuid);
}

}  // namespace settings::panes::network::keys

namespace settings::panes::network {
namespace {

// kLabelUuidChars counts characters, not bytes. kListFieldLimit caps the pieces that
// split_list_field keeps.
constexpr std::size_t kLabelUuidChars = 8;
constexpr std::size_t kListFieldLimit = 17;

// The byte length of the first `count` UTF-8 characters of `text`.
std::size_t utf8_prefix(std::string_view text, std::size_t count) {
    // Each step moves past one lead byte and then past every continuation byte (10xxxxxx). For
    // "éa" with count 1 this gives 2, the two bytes of "é". Text shorter than count gives its
    // whole length, and a count of 0 gives 0.
    std::size_t at = 0;
    while (at < text.size() && count > 0) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        --count;
    }
    return at;
}

}  // namespace

std::string forget_question(std::string_view name) {
    return fmt::format("Forget {}? This device deletes its password and settings and no longer "
                       "joins it by itself.",
                       name);
}

bool is_saved_network(const os_net::SavedProfile& profile) {
    return profile.connection_type == kWirelessType && !profile.hotspot;
}

std::string profile_label(const os_net::SavedProfile& profile) {
    const std::string_view uuid = profile.uuid;
    // A profile named "Home" whose UUID begins "3f2a9c1e" is labelled "Home · 3f2a9c1e". A UUID
    // shorter than 8 characters is used whole.
    return fmt::format("{} \u00b7 {}", profile.name, uuid.substr(0, utf8_prefix(uuid, kLabelUuidChars)));
}

std::vector<std::string> profile_labels(const std::vector<os_net::SavedProfile>& profiles) {
    std::vector<std::string> labels;
    labels.reserve(profiles.size());
    for (const os_net::SavedProfile& profile : profiles) labels.push_back(profile_label(profile));
    return labels;
}

std::vector<std::string> sim_choices(const std::vector<mirn::os_actions::modem::MobileSim>& sims) {
    std::vector<std::string> choices;
    for (const auto& sim : sims) choices.push_back(sim.identifier);
    return choices;
}

// An absent entry gives an empty list, and so does text made only of commas and white space.
std::vector<std::string> split_list_field(const std::optional<std::string>& text) {
    std::vector<std::string> pieces;
    if (!text) return pieces;
    std::string_view rest = *text;
    // The cap counts only kept pieces, so empty pieces between commas do not use it up. Text after
    // the 17th kept piece is never read.
    while (pieces.size() < kListFieldLimit) {
        const std::size_t comma = rest.find(',');
        // Any white space around a piece goes, a no-break space pasted from a web page too.
        const std::string_view piece = mirn::ui::trim_white_space(rest.substr(0, comma));
        if (!piece.empty()) pieces.emplace_back(piece);
        // The last piece, with no comma after it, has already been taken whole by substr(0, npos)
        // before the loop ends here.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return pieces;
}

// An empty list gives the empty string. The separator goes only between items, so {"a","b"}
// becomes "a, b", which split_list_field reads back as the same two items.
std::string join_list(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += ", ";
        joined += item;
    }
    return joined;
}

std::vector<std::string> companion_requests(const std::vector<VpnConnection>& connections,
                                            const mirn::collab::Document& document) {
    // Names stay in the order of the connection list. A key that reads as anything other than
    // kDocTrue, absent included, leaves its connection out.
    std::vector<std::string> names;
    for (const VpnConnection& connection : connections) {
        if (doc_bool(document, mirn::collab::ObjId::root(), keys::corvane(connection.name)) ==
            kDocTrue) {
            names.push_back(connection.name);
        }
    }
    return names;
}

std::string_view connectivity_text(os_net::Connectivity connectivity) {
    switch (connectivity) {
        case os_net::kConnectivityNone:
            return "Offline";
        case os_net::kConnectivityPortal:
            return "Sign-in required";
        case os_net::kConnectivityLimited:
            return "Limited connectivity";
        case os_net::kConnectivityFull:
            return "Connected to the internet";
        // Any value other than the four known states reads as not checked.
        default:
            return "Connectivity not checked";
    }
}

std::string_view metered_text(std::uint8_t metered) {
    switch (metered) {
        case os_net::metered_yes:
            return "Metered";
        case os_net::metered_no:
            return "Unmetered";
        // metered_automatic and any value not matched above both show "Automatic".
        default:
            return "Automatic";
    }
}

std::string_view mac_policy_text(std::uint8_t policy) {
    switch (policy) {
        case os_net::mac_permanent:
            return "Permanent hardware address";
        case os_net::mac_random:
            return "Random each connection";
        // mac_stable and any value not matched above both show "Stable per network".
        default:
            return "Stable per network";
    }
}

}  // namespace settings::panes::network
