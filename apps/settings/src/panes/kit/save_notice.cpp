/*
 * Builds the words and cards a page shows when a save of its settings failed, or while a change
 * waits for another program that holds the settings. The waiting sentence takes its limit from the
 * settings store's deferred-save patience, so the text follows that constant.
 */
#include "panes/kit/save_notice.hpp"

#include <chrono>
#include <string>

#include "settings_store/deferred_saves.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes {

std::string not_saved_text(std::string_view error) {
    return "Your change was not saved: " + std::string(error);
}

mirn::toolkit::WidgetBox not_saved_card(std::string_view text) {
    return card("Not saved", hint_text(text));
}

std::string waiting_text() {
    // duration_cast truncates to whole seconds: a patience of 2500 ms would read as 2 seconds.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        mirn::settings_store::kDeferredSavePatience);
    return "Another program is changing the settings. Your change is saved as soon as it is "
           "done, or not at all if that takes longer than " +
           std::to_string(seconds.count()) + " seconds.";
}

mirn::toolkit::WidgetBox waiting_card() { return card("Not saved yet", hint_text(waiting_text())); }

}  // namespace settings::panes
