#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/sidebar_row.hpp"
#include "sidebar/section_search.hpp"
#include "toolkit/widget.hpp"

namespace settings {

// The heading of the single group shown while search text is present.
inline constexpr std::string_view kResultsHeading = "Results";

// What the sidebar shows for a search text, worked out once when the text changes, so that
// rebuilding the navigation never reads the text again: whether there is a search (the trimmed
// text is not blank), the sections it found, and the hint shown when it found none.
struct SidebarFilter {
    bool searching = false;
    SectionSet found;
    std::string hint;
};
SidebarFilter sidebar_filter(std::string_view search_text);

// The sidebar's sections: the five headed groups, or, while the trimmed search text is not
// empty, one "Results" group of the matching sections (or a hint when none matches), in a
// scrollable column. UI thread only.
mirn::toolkit::WidgetBox navigation_list(Section selected, std::string_view search_text,
                                         const SectionRequests& requests);
// `scrolled_to`: how far the column starts scrolled (the offset of the sidebar it replaces).
mirn::toolkit::WidgetBox navigation_list(Section selected, const SidebarFilter& filter,
                                         const SectionRequests& requests,
                                         double scrolled_to = 0.0);

// A heading shown in capitals above its items.
mirn::toolkit::WidgetBox navigation_group(std::string_view heading,
                                          std::vector<mirn::toolkit::WidgetBox> items);

// The hint shown when no section matches the trimmed search text.
std::string no_match_hint(std::string_view trimmed_text);

// The scrollable area the navigation and the section content sit in; `accessible_id` names
// what it shows for screen readers; `offset` is where it starts scrolled.
mirn::toolkit::WidgetBox scrolled(mirn::toolkit::WidgetBox content,
                                  std::optional<std::string> accessible_id = std::nullopt,
                                  double offset = 0.0);

}  // namespace settings
