#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "sidebar/section.hpp"
#include "toolkit/widget.hpp"

namespace settings {

inline constexpr double kContentSpacing = 16.0;
inline constexpr double kContentPadding = 24.0;
// What Region & Formats loses of the content area's width to the page's padding.
inline constexpr double kRegionWidthReserve = 72.0;

// The title block above every section: "SETTINGS", the title and the subtitle.
mirn::toolkit::WidgetBox section_header(std::string_view title, std::string_view subtitle);

// The width offered to Region & Formats from the content area's left and right edges: none
// while the area is not laid out, else its width less the reserve, floored at 0.
std::optional<float> region_available_width(std::optional<std::pair<double, double>> edges);

// The section's header above its pane, in the section's width, in a scrollable area.
mirn::toolkit::WidgetBox section_content(Section section, mirn::toolkit::WidgetBox pane);

// How far the page of a section_content is scrolled, and whether its view holds a control in
// place past an end of the page (a block above it closed while the view showed the top).
struct PageScroll {
    double offset = 0.0;
    bool held = false;
};
// The scroll of the page of `content`; none scrolled when it has no page.
PageScroll page_scroll(mirn::toolkit::Widget& content);
// Shows the page of `content` as `scroll` showed the one it replaces: the same section built
// anew after a change stays where the person was, a held view held as it was.
void keep_page_scroll(mirn::toolkit::Widget& content, PageScroll scroll);

}  // namespace settings
