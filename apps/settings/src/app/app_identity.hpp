#pragma once

#include <string_view>

#include "resources/resource_tree.hpp"

namespace settings {

// The application's reverse-domain identifier: its bus name, window name and resource app id.
inline constexpr std::string_view kAppId = actions::kResourceAppId;

// The id of the search field above the navigation.
inline constexpr std::string_view kSearchFieldId = "settings.search";
inline constexpr std::string_view kSearchPlaceholder = "Search settings";

}  // namespace settings
