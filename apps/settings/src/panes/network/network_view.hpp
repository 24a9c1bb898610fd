#pragma once

// The Network page: a pure function of the pane's state. It reads and never changes it.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "actions/action_binding.hpp"
#include "collab/document.hpp"
#include "panes/network/network_pane.hpp"
#include "secret/secret_buffer.hpp"
#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::network {

struct NetworkViewInputs {
    const NetworkState& state;
    mirn::collab::Document& document;
    // The open password forms' fields, by network name.
    const std::map<std::string, mirn::secret::SecretBuffer, std::less<>>& wifi_passwords;
    const mirn::secret::SecretBuffer& hotspot_password;
    const mirn::secret::SecretBuffer& mobile_pin;
    const mirn::secret::SecretBuffer& enterprise_password;
    // The Wi-Fi switch's action; none leaves the switch unbound.
    std::optional<mirn::actions::ActionBinding<bool>> wifi_binding;
    // The join refusal answers the press just made: brought into view once shown.
    bool new_join_refusal = false;
    // The hotspot's QR code was just opened: brought into view whole once shown.
    bool new_qr = false;
    // The connection policy editor was just opened by its button: its first control takes the
    // keyboard.
    bool new_policy_editor = false;
    // Kept by the pane: a page built anew places the Wi-Fi networks where the last one had them.
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> wifi_heights;
};

mirn::toolkit::WidgetBox network_view(const NetworkViewInputs& inputs);

// The glyph codes before a Wi-Fi network's name.
std::uint8_t signal_glyph(std::uint8_t level);
std::uint8_t lock_glyph(bool secured);

}  // namespace settings::panes::network
