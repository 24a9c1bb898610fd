/*
 * Builds the settings sidebar's navigation as a widget tree. `sidebar_filter` reads the raw search
 * text once and records whether the trimmed text is a search, which sections it found and the
 * no-match hint. `navigation_list` then either puts every section under its group heading in
 * `kSidebarOrder`, or, while searching, makes one "Results" group of the matches or the hint. The
 * column is wrapped in a `SidebarList`, which gives list semantics and arrow-key movement, and
 * then in `scrolled`, which can start at the offset of the sidebar being replaced.
 */
#include "shell/navigation_list.hpp"

#include <glib.h>

#include <memory>
#include <string>

#include "ui/search/ascii_text.hpp"
#include "ui/text/shortened.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/scrollable.hpp"
#include "shell/sidebar_list.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/view_builders.hpp"

namespace settings {
namespace {

using mirn::ui::layout::Dimension;
using mirn::ui::layout::Edges;
using mirn::ui::widget::Column;

constexpr double kGroupSpacing = 24.0;
constexpr double kListPadding = 4.0;
constexpr double kHeadingSize = 12.0;
constexpr double kHeadingIndent = 20.0;  // lines the heading up with the rows' icons
constexpr double kItemSpacing = 4.0;
constexpr double kHeadingGap = 8.0;
// The hint echoes at most this many code points of the search text: a pasted page would
// otherwise be wrapped into the sidebar in full at every layout.
constexpr std::size_t kEchoedSearchLimit = 64;

// Full Unicode upper-casing, so that every heading shows in capitals.
std::string upper_cased(std::string_view text) {
    // `g_utf8_strup` is given an explicit byte length, so the view need not be null-terminated.
    // The string it returns belongs to the caller and is freed once copied.
    gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    // If upper-casing fails, the heading is shown as given rather than dropped.
    if (upper == nullptr) return std::string(text);
    std::string result(upper);
    g_free(upper);
    return result;
}

}  // namespace

std::string no_match_hint(std::string_view trimmed_text) {
    // Long searches are shortened to `kEchoedSearchLimit` code points before being wrapped in
    // typographic quotes.
    return "No settings match \u201C" + mirn::ui::text::shortened(trimmed_text, kEchoedSearchLimit) +
           "\u201D";
}

mirn::toolkit::WidgetBox navigation_group(std::string_view heading,
                                          std::vector<mirn::toolkit::WidgetBox> items) {
    auto items_column = std::make_unique<Column>();
    items_column->with_spacing(kItemSpacing);
    for (mirn::toolkit::WidgetBox& item : items) items_column->push(std::move(item));

    auto heading_text = std::make_unique<mirn::ui::widget::Text>(upper_cased(heading));
    heading_text->with_size(kHeadingSize)
        .with_weight(mirn::ui::text::Weight::semibold)
        .with_tone(mirn::ui::widget::Text::Tone::muted);
    auto heading_column = std::make_unique<Column>();
    // The heading gets its own padded column so its indent does not also shift the rows below it.
    heading_column->with_padding(Edges::symmetric(kHeadingIndent, 0.0));
    heading_column->push(std::move(heading_text));

    auto group = std::make_unique<Column>();
    // `kHeadingGap` separates the heading from its rows; the rows themselves are spaced by
    // `kItemSpacing`.
    group->with_spacing(kHeadingGap);
    group->push(std::move(heading_column));
    group->push(std::move(items_column));
    return group;
}

mirn::toolkit::WidgetBox scrolled(mirn::toolkit::WidgetBox content,
                                  std::optional<std::string> accessible_id, double offset) {
    auto scroll = std::make_unique<mirn::ui::widget::Scrollable>();
    if (accessible_id) scroll->with_accessible_id(std::move(*accessible_id));
    // Growing, with a zero minimum height, lets the area take the remaining height and be shorter
    // than its content, so the content scrolls instead of stretching the area.
    scroll->style().grow = 1.0;
    scroll->style().min_height = Dimension::points(0.0);
    scroll->with_child(std::move(content));
    // Applied after the child is set, so the new list opens at the scroll position `offset` gives.
    scroll->keep_offset(offset);
    mirn::ui::layout::Style box;
    box.grow = 1.0;
    box.shrink = 1.0;
    box.min_height = Dimension::points(0.0);
    box.min_width = Dimension::points(0.0);
    // The outer container may grow and shrink in both directions down to zero, so the scroll area
    // can be squeezed by its parent.
    auto container = std::make_unique<mirn::ui::widget::Container>(box);
    container->with_child(std::move(scroll));
    return container;
}

SidebarFilter sidebar_filter(std::string_view search_text) {
    SidebarFilter filter;
    // Text that is only white space counts as no search: "   " gives `searching` false, no found
    // sections and an empty hint.
    const std::string_view trimmed = mirn::ui::trim_white_space(search_text);
    filter.searching = !trimmed.empty();
    if (!filter.searching) return filter;
    filter.found = sections_found(trimmed);
    // The hint is only filled in when nothing matched; otherwise it stays empty.
    if (filter.found.none()) filter.hint = no_match_hint(trimmed);
    return filter;
}

mirn::toolkit::WidgetBox navigation_list(Section selected, std::string_view search_text,
                                         const SectionRequests& requests) {
    // This overload recomputes the filter on every call and starts unscrolled.
    return navigation_list(selected, sidebar_filter(search_text), requests);
}

mirn::toolkit::WidgetBox navigation_list(Section selected, const SidebarFilter& filter,
                                         const SectionRequests& requests, double scrolled_to) {
    auto column = std::make_unique<Column>();
    column->with_spacing(kGroupSpacing).with_padding(Edges::symmetric(kListPadding, kListPadding));

    if (filter.searching) {
        std::vector<mirn::toolkit::WidgetBox> rows;
        for (Section section : kSidebarOrder) {
            // `found` is indexed by the section's enum value, while the loop order gives the rows
            // their sidebar order.
            if (filter.found.test(static_cast<std::size_t>(section))) {
                rows.push_back(std::make_unique<SidebarRow>(section, selected, requests));
            }
        }
        // When no row was made, the hint takes the place of the rows under the "Results" heading.
        if (rows.empty()) rows.push_back(hint_text(filter.hint));
        column->push(navigation_group(kResultsHeading, std::move(rows)));
    } else {
        // Groups are visited in enum order, and each scans `kSidebarOrder`, so rows keep sidebar
        // order within a group. A group with no sections still shows its heading.
        for (std::size_t g = 0; g < kSidebarGroupCount; ++g) {
            const auto group = static_cast<SidebarGroup>(g);
            std::vector<mirn::toolkit::WidgetBox> rows;
            for (Section section : kSidebarOrder) {
                if (section_group(section) == group) {
                    rows.push_back(std::make_unique<SidebarRow>(section, selected, requests));
                }
            }
            column->push(navigation_group(sidebar_group_name(group), std::move(rows)));
        }
    }
    return scrolled(std::make_unique<SidebarList>(std::move(column)), std::nullopt, scrolled_to);
}

}  // namespace settings
