#pragma once

// The Displays page: the "Displays" card, one card per connected output, the transaction card
// and the "Brightness" card. Every value control shows and edits a key of the control document
// and is bound to an action of the Displays resource or of its output's item. Builds widgets
// only. UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/document.hpp"
#include "display/display_output.hpp"
#include "preferences/device_prefs.hpp"
#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_transaction.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::displays {

// The transaction card's own answer (what Apply, Keep, Revert now or Discard came to), which
// takes the keyboard from the button that went with the press.
inline constexpr std::string_view kTransactionAnswer = "settings.display.transaction_answer";
// Apply, and Try again in its place once the layout it applied was refused.
inline constexpr std::string_view kApplyButton = "settings.display.apply";

struct DisplayViewState {
    std::vector<settings::display::DisplayOutput> connected;
    const std::vector<settings::display::DisplayOutput>& outputs;
    const mirn::settings_store::hardware::DisplayConfig& live_config;
    const std::optional<mirn::settings_store::hardware::DisplayConfig>& staged;
    const std::optional<mirn::settings_store::hardware::DisplayTransaction>& transaction;
    std::uint64_t seconds_left;
    // The seconds left when the Keep question was first shown: what a screen reader is told.
    std::uint64_t keep_seconds_told;
    bool has_ambient_light_sensor;
    const DisplayPrefs& loaded_prefs;
    mirn::collab::Document& document;
    // Why the displays cannot be read or changed here.
    const std::optional<std::string>& notice;
    // The last failure, and the control-document key of the control it answers: it is said
    // under that control (display_answer_place), else at the top of the page.
    const std::optional<std::string>& problem;
    const std::string& problem_place;
    // The problem is new since the page last showed it: it is brought into view.
    bool new_problem;
    // What the transaction card says of its last press, or of a change that went back by itself.
    const std::optional<std::string>& transaction_note;
    // The note answers a press the page has not shown the answer of yet: it is brought into view.
    bool new_transaction_note;
    // The staged layout is the one the last transaction refused (or mended from it).
    bool refusal_staged;
    // Apply stood at the window's foot when the refusal came: it is said over Try again, which
    // takes Apply's place, where under it would be out of sight.
    bool refusal_over_try_again;
    // The Keep card is new: its buttons are brought into view.
    bool reveal_keep;
    // Why the brightness could not be read: the slider is not offered until it is.
    const std::optional<std::string>& brightness_failure;
};

mirn::toolkit::WidgetBox display_view(const DisplayViewState& state);

}  // namespace settings::panes::displays
