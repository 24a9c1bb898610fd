#pragma once

// What a page says after a save of its settings failed. The page then shows what is stored again,
// never the value that was not saved, and this notice says why that change is gone.

#include <string>
#include <string_view>

#include "toolkit/widget.hpp"

namespace settings::panes {

// "Your change was not saved: " + why.
std::string not_saved_text(std::string_view error);

// The card a page shows at its top while its last save failed.
mirn::toolkit::WidgetBox not_saved_card(std::string_view text);

// What a page says while a change of its waits for another program that holds the settings:
// the change is shown, but it is not yet in force.
std::string waiting_text();
// The card with that text, at the top of the page.
mirn::toolkit::WidgetBox waiting_card();

}  // namespace settings::panes
