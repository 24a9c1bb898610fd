/*
 * Builds each section's page and keeps its scroll position across rebuilds. The page is a column
 * of the header and the pane, capped in width when the pane table's row sets max_width, inside a
 * scroll view whose id is "settings.page:" plus the section id. page_view finds that scroll view
 * as the first Scrollable met depth-first. page_scroll reads its offset and held state from the
 * page being replaced, and keep_page_scroll applies them to the new one.
 */
#include "app/section_content.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "app/pane_table.hpp"
#include "shell/navigation_list.hpp"
#include "sidebar/section.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/text.hpp"

namespace settings {
namespace {

using mirn::ui::layout::Dimension;
using mirn::ui::layout::Edges;
using mirn::ui::widget::Column;
using mirn::ui::widget::Text;

constexpr std::string_view kHeaderEyebrow = "SETTINGS";
constexpr double kEyebrowSize = 12.0;
constexpr double kTitleSize = 24.0;
constexpr double kSubtitleSize = 13.0;
constexpr double kHeaderSpacing = 4.0;

}  // namespace

mirn::toolkit::WidgetBox section_header(std::string_view title, std::string_view subtitle) {
    auto column = std::make_unique<Column>();
    column->with_spacing(kHeaderSpacing);
    auto eyebrow = std::make_unique<Text>(std::string(kHeaderEyebrow));
    eyebrow->with_size(kEyebrowSize).with_tone(Text::Tone::muted);
    auto heading = std::make_unique<Text>(std::string(title));
    heading->with_size(kTitleSize).with_weight(mirn::ui::text::Weight::bold);
    heading->as_heading(mirn::ui::accessibility::kPageHeadingLevel);
    auto lead = std::make_unique<Text>(std::string(subtitle));
    lead->with_size(kSubtitleSize).with_tone(Text::Tone::muted).wrapping();
    column->push(std::move(eyebrow));
    column->push(std::move(heading));
    column->push(std::move(lead));
    return column;
}

// Edges (100, 900) give 800 - 72 = 728. Edges (100, 150) give 50 - 72, floored to 0. Equal or
// reversed edges, like an absent pair, give none.
std::optional<float> region_available_width(std::optional<std::pair<double, double>> edges) {
    if (!edges || !(edges->second > edges->first)) return std::nullopt;
    return static_cast<float>(std::max(edges->second - edges->first - kRegionWidthReserve, 0.0));
}

mirn::toolkit::WidgetBox section_content(Section section, mirn::toolkit::WidgetBox pane) {
    auto column = std::make_unique<Column>();
    column->with_spacing(kContentSpacing)
        .with_padding(Edges::symmetric(kContentPadding, kContentPadding));
    column->push(section_header(section_title(section), section_subtitle(section)));
    // A null pane leaves the header alone on the page.
    if (pane) column->push(std::move(pane));

    mirn::toolkit::WidgetBox body = std::move(column);
    // Only rows with max_width get the wrapping container: its width is 100% of the parent, capped
    // at the row's value in points.
    if (const auto max_width = pane_row(section).max_width) {
        mirn::ui::layout::Style style;
        style.max_width = Dimension::points(*max_width);
        style.width = Dimension::percent(100);
        auto limited = std::make_unique<mirn::ui::widget::Container>(style);
        limited->with_child(std::move(body));
        body = std::move(limited);
    }
    // Each section's page is a view of its own for screen readers: opening another section
    // replaces one node, not every node of the page.
    return scrolled(std::move(body), "settings.page:" + std::string(section_id(section)));
}

namespace {

// The page's scroll view: the first one of the content, which wraps the whole section.
mirn::ui::widget::Scrollable* page_view(mirn::toolkit::Widget& widget) {
    // The widget itself is checked first, then its children in order, each subtree fully before
    // the next. The walk stops at the first hit, so a scroll view nested inside the page is never
    // chosen over the page's own.
    if (auto* view = dynamic_cast<mirn::ui::widget::Scrollable*>(&widget)) return view;
    mirn::ui::widget::Scrollable* found = nullptr;
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        found = page_view(child);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

}  // namespace

PageScroll page_scroll(mirn::toolkit::Widget& content) {
    const mirn::ui::widget::Scrollable* view = page_view(content);
    // Without a scroll view the result is the default: offset 0 and not held.
    if (view == nullptr) return {};
    return {view->offset().y, view->held()};
}

void keep_page_scroll(mirn::toolkit::Widget& content, PageScroll scroll) {
    mirn::ui::widget::Scrollable* view = page_view(content);
    if (view == nullptr) return;
    if (scroll.held) {
        view->keep_held(scroll.offset);
    } else {
        view->keep_offset(scroll.offset);
    }
}

}  // namespace settings
