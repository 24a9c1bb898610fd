#pragma once

#include <string>

#include "shell/navigation_list.hpp"
#include "toolkit/local_state.hpp"
#include "toolkit/widget.hpp"

namespace settings {

using SearchText = mirn::toolkit::LocalState<std::string>;

// The search field above the navigation, id "settings.search": what the person types is
// published into `search_text`, which the application reads at its sync.
mirn::toolkit::WidgetBox make_search_field(const SearchText& search_text);

// What a search found, for the field's description ("3 results"; the hint when it found
// nothing); empty while there is no search.
std::string search_status(const SidebarFilter& filter);

}  // namespace settings
