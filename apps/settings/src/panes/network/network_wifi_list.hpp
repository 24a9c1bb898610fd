#pragma once

// The Wi-Fi networks of the Wi-Fi card: every network the scan kept, each built as it comes into
// view, so that a crowded building's 256 networks cost a visit what the window shows and each is
// still reached by the wheel, the keyboard and its controls' ids. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collab/document.hpp"
#include "os_actions/network/network.hpp"
#include "secret/secret_buffer.hpp"
#include "ui/widget/lazy_column.hpp"
#include "view_builders/item_list.hpp"

namespace settings::panes::network {

// What a network's row reads. The rows are built long after the page was, so the list keeps its
// own copy of all but the document, which the pane keeps for as long as its page stands.
struct WifiListInputs {
    std::vector<mirn::os_actions::network::WifiNetwork> networks;
    // The network whose password form is open.
    std::optional<std::string> expanded;
    std::optional<std::string> join_refusal;
    // The join refusal answers the press just made: brought into view the first time it is built.
    bool new_join_refusal = false;
    // The open form's password field, shared with the pane, which hands it over on a join.
    mirn::secret::SecretBuffer password;
};

settings::ItemList wifi_list(WifiListInputs inputs, mirn::collab::Document& document,
                             std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> heights);

}  // namespace settings::panes::network
