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

// How far the page of `content` (a section_content) is scrolled; 0 when it has no page.
double page_offset(const mirn::toolkit::Widget& content);
// Shows the page of `content` from `offset` on, once it is tall enough: the same section built
// anew after a change stays where the person was.
void keep_page_offset(mirn::toolkit::Widget& content, double offset);

}  // namespace settings
