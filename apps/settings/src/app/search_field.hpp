#pragma once

#include <string>

#include "toolkit-bindings/local_state.hpp"
#include "toolkit-bindings/widget.hpp"

namespace settings {

using SearchText = toolkit::LocalState<std::string>;

// The search field above the navigation, id "settings.search": what the person types is
// published into `search_text`, which the application reads at its sync.
toolkit::WidgetBox make_search_field(const SearchText& search_text);

}  // namespace settings
