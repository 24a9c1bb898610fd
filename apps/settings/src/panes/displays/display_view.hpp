#pragma once

// The Displays page: the "Displays" card, one card per connected output, the transaction card
// and the "Brightness" card. Every value control shows and edits a key of the control document
// and is bound to an action of the Displays resource or of its output's item. Builds widgets
// only. UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collab/document.hpp"
#include "display/display_output.hpp"
#include "preferences/device_prefs.hpp"
#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_transaction.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::displays {

struct DisplayViewState {
    std::vector<settings::display::DisplayOutput> connected;
    const std::vector<settings::display::DisplayOutput>& outputs;
    const mirn::settings_store::hardware::DisplayConfig& live_config;
    const std::optional<mirn::settings_store::hardware::DisplayConfig>& staged;
    const std::optional<mirn::settings_store::hardware::DisplayTransaction>& transaction;
    std::uint64_t seconds_left;
    bool has_ambient_light_sensor;
    const DisplayPrefs& loaded_prefs;
    mirn::collab::Document& document;
    // Why the displays cannot be read or changed here; the last failure.
    const std::optional<std::string>& notice;
    const std::optional<std::string>& problem;
    // Why the brightness could not be read: the slider is not offered until it is.
    const std::optional<std::string>& brightness_failure;
    // The problem is new since the page last showed it: it is brought into view.
    bool new_problem = false;
};

mirn::toolkit::WidgetBox display_view(const DisplayViewState& state);

}  // namespace settings::panes::displays
