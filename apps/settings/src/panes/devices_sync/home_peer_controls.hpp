#pragma once

// The controls of one registered home server's card, as they leave their presses in the pane's
// control document: "device_mesh.home_peer.{control}.{device node id}.edit".

#include <optional>
#include <string>
#include <string_view>

#include "collab/document.hpp"

namespace settings::panes::devices_sync {

inline constexpr std::string_view kHomePeerName = "name";
inline constexpr std::string_view kHomePeerRenamePress = "rename";
inline constexpr std::string_view kHomePeerRemovePress = "remove";
inline constexpr std::string_view kHomePeerCancelPress = "cancel_remove";

// The document path of one control of the server's card.
std::string home_peer_control(std::string_view control, std::string_view device_node_id);

// What the person pressed on one server's card since the last turn; each press is consumed.
struct HomePeerPresses {
    // The typed name, trimmed, when "Rename" was pressed with a name a server may have.
    std::optional<std::string> rename_to;
    // "Rename" was pressed with a name a server may not have: nothing runs, and the press is
    // answered with what a name must be.
    bool rename_refused = false;
    bool cancel_remove = false;
    bool remove = false;
};

HomePeerPresses take_home_peer_presses(mirn::collab::Document& document,
                                       std::string_view device_node_id);

// Why a typed name was not sent.
inline constexpr std::string_view kHomePeerNameRule =
    "a name has 1 to 64 characters, none of them control characters";

// The warning shown when a removal waits for its confirming press.
std::string removal_warning(std::string_view label);

}  // namespace settings::panes::devices_sync
