/*
 * Draws and drives one sidebar entry for a section. During layout it measures its title through
 * the session's text renderer; when drawing, it paints a selection-tier background, the section
 * icon and the title. A click, Enter or Space, a move from `SidebarList`, or an accessibility
 * Click publishes the section's index through `SectionRequests`. Hover, press and focus flags feed
 * `selection_tier` and set `redraw_`. `selected_` is fixed at construction, so showing a different
 * selection needs new rows.
 */
#include "shell/sidebar_row.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "sidebar/section_entries.hpp"
#include "ui/chrome/shell.hpp"
#include "ui/draw/cairo_canvas.hpp"
#include "ui/icons/icon.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/surface/edge_outline.hpp"
#include "ui/widget/geometry.hpp"

namespace settings {
namespace {

namespace layout = mirn::ui::layout;
namespace draw = mirn::ui::draw;
namespace render = mirn::ui::render;

// Geometry of a row, in layout units from its rectangle.
constexpr double kInsetX = 8.0;
constexpr double kInsetY = 4.0;
constexpr double kIconBoxLeft = 20.0;
constexpr double kIconLeft = 21.0;
constexpr double kIconSize = 18.0;
constexpr double kTitleLeft = 52.0;
constexpr double kTitleReserve = 72.0;  // icon, gaps and the right inset
constexpr double kFallbackTitleWidth = 184.0;
constexpr double kVerticalPadding = 16.0;

// For example, a 240-wide row leaves 168 for the title, and a row narrower than 72 leaves 0.
double title_width(double row_width) { return std::max(row_width - kTitleReserve, 0.0); }

}  // namespace

SidebarRow::SidebarRow(Section section, Section selected, SectionRequests requests)
    : requests_(std::move(requests)), section_(section), selected_(section == selected) {}

void SidebarRow::set_focus(bool focused) {
    // Only a real change of focus marks the row for redraw.
    if (focused != focused_) redraw_ = true;
    focused_ = focused;
}

void SidebarRow::changed(mirn::toolkit::EventContext& context) {
    redraw_ = true;
    context.request_redraw();
}

void SidebarRow::activate(bool focus_page) {
    const auto index = static_cast<std::uint8_t>(section_);
    // The receiver gets the section index, with `kFocusPage` OR-ed in only when the page should
    // take focus.
    requests_.publish(focus_page ? static_cast<std::uint8_t>(index | kFocusPage) : index);
}

mirn::toolkit::LayoutNode SidebarRow::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    // Without a layout session there is nothing to measure with, and an empty node is returned.
    if (session == nullptr) return {};
    // The themed text size is stored so drawing uses the same size that layout measured with.
    text_size_ = session->theme().text_size(kBaseTextSize);
    layout::Style style;
    style.width = layout::Dimension::percent(100);
    style.min_height = layout::Dimension::points(kMinHeight);
    style.shrink = 0.0;
    const mirn::ui::text::TextRenderer& renderer = session->text();
    const std::string_view title = section_title(section_);
    const double size = text_size_;
    // Width: the known width, else the available width, else 184, less the reserve. Height: the
    // known height, else the measured title height plus 16, but never below `kMinHeight`. A
    // 20-high title gives 36 unless `kMinHeight` is larger.
    node_ = session->add_leaf(
        style, [&renderer, title, size](layout::KnownSize known, layout::AvailableSpace available) {
            double max_width = kFallbackTitleWidth;
            if (known.width) {
                max_width = title_width(*known.width);
            } else if (available.width) {
                max_width = title_width(*available.width);
            }
            const auto metrics = renderer.measure(title, {.size = size}, max_width);
            return layout::Size{
                known.width.value_or(0.0),
                known.height.value_or(std::max(metrics.height + kVerticalPadding, kMinHeight))};
        });
    // Registering ties the node to this widget so the session can place it later.
    session->register_widget(node_, *this);
    return node_;
}

void SidebarRow::apply_layout(const mirn::toolkit::ComputedLayout& computed,
                              mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(computed);
    const mirn::toolkit::Rect placed =
        session != nullptr ? session->place(node_, origin) : mirn::toolkit::Rect{};
    // A move or resize marks the row for redraw.
    if (placed != rect_) redraw_ = true;
    rect_ = placed;
}

// The row counts as dirty until it has been placed once.
bool SidebarRow::is_layout_dirty() const { return mirn::ui::widget::never_laid_out(rect_); }

void SidebarRow::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const mirn::ui::theme::Theme& theme = frame->mirn_theme();
    // The highlight is inset 8 units horizontally and 4 vertically from the row's rectangle.
    const draw::Rect inner{rect_.x0 + kInsetX, rect_.y0 + kInsetY, rect_.x1 - kInsetX,
                           rect_.y1 - kInsetY};
    const double radius = theme.corner_radius;
    const auto tier = mirn::ui::chrome::shell::selection_tier(theme, selected_, hovered_, pressed_);

    // The save and restore confine the tier's scaling to the background, outline and inner line.
    cairo->push();
    // Scaling happens about the highlight's centre, and only when the tier's scale differs from 1
    // by more than epsilon.
    if (std::abs(tier.scale - 1.0) > std::numeric_limits<double>::epsilon()) {
        cairo->scale_about({(inner.x0 + inner.x1) / 2.0, (inner.y0 + inner.y1) / 2.0}, tier.scale);
    }
    if (tier.fill_strength > 0.0) cairo->fill_rounded_rect(inner, radius, tier.background);
    if (tier.edge_outline) {
        cairo->stroke_path(mirn::ui::surface::edge_outline(inner, radius), 1.0,
                           theme.colors.accent.with_alpha(0.45F));
    }
    if (tier.inner_line) {
        // The inner line sits 1.5 inside the highlight, and its radius shrinks by the same amount
        // but not below zero.
        const draw::Rect line{inner.x0 + 1.5, inner.y0 + 1.5, inner.x1 - 1.5, inner.y1 - 1.5};
        cairo->stroke_rounded_rect(line, std::max(radius - 1.5, 0.0), 1.0, tier.text);
    }
    cairo->pop();
    // The focus ring is drawn after the restore, so it stays at full size whatever scale the tier
    // uses.
    if (focused_) cairo->stroke_rounded_rect(inner, radius, 2.0, theme.colors.focus_ring);

    const double middle = (rect_.y0 + rect_.y1) / 2.0;
    // The 18-unit icon square is centred vertically, 21 units from the row's left edge.
    const draw::Rect icon_box{rect_.x0 + kIconLeft, middle - kIconSize / 2.0,
                              rect_.x0 + kIconLeft + kIconSize, middle + kIconSize / 2.0};
    mirn::ui::icons::Icon{section_icon(section_)}.draw(*cairo, icon_box, tier.text);
    const std::string_view title = section_title(section_);
    const double max_width = title_width(rect_.width());
    // The title is measured with the same width limit as in layout, so it can be centred
    // vertically on the row's middle.
    const auto metrics = frame->text().measure(title, {.size = text_size_}, max_width);
    frame->text().draw(*cairo, title, {rect_.x0 + kTitleLeft, middle - metrics.height / 2.0},
                       {.size = text_size_}, tier.text, max_width);
}

mirn::toolkit::EventFlow SidebarRow::handle_event(const mirn::toolkit::Event& event,
                                                  mirn::toolkit::EventContext& context) {
    if (const auto* moved = std::get_if<mirn::toolkit::PointerMoved>(&event)) {
        // Hover follows the pointer, but the move is not consumed, so other widgets still see it.
        const bool inside = mirn::toolkit::contains(rect_, moved->position);
        if (inside != hovered_) {
            hovered_ = inside;
            changed(context);
        }
        return mirn::toolkit::EventFlow::Ignored;
    }
    if (std::holds_alternative<mirn::toolkit::PointerLeft>(event)) {
        // Leaving the row clears both hover and press, so a press that leaves the row cannot
        // activate it later.
        if (hovered_ || pressed_) {
            hovered_ = false;
            pressed_ = false;
            changed(context);
        }
        return mirn::toolkit::EventFlow::Ignored;
    }
    const auto* press = std::get_if<mirn::toolkit::PointerPressed>(&event);
    const auto* release = std::get_if<mirn::toolkit::PointerReleased>(&event);
    if (press != nullptr || release != nullptr) {
        const mirn::toolkit::PointerButton button = press ? press->button : release->button;
        if (button != mirn::toolkit::PointerButton::Primary)
            return mirn::toolkit::EventFlow::Ignored;
        // Hover is recomputed from the button event's own position, since it may arrive without a
        // preceding move.
        hovered_ = mirn::toolkit::contains(rect_, press ? press->position : release->position);
        const bool down = press != nullptr;
        // A press inside captures the pointer. A release inside after a press opens the section. A
        // release with no press before it changes nothing.
        if (hovered_ && down != pressed_) {
            pressed_ = down;
            changed(context);
            if (down) {
                context.set_pointer_capture(true);
            } else {
                context.set_pointer_capture(false);
                // The keyboard follows the click, as in any list: the row opened stays the
                // list's current one, and no other row is brought back into view.
                context.request_focus(*this);
                activate();
            }
            return mirn::toolkit::EventFlow::Consumed;
        }
        // A release outside after a press cancels the press and frees the pointer without
        // activating.
        if (!hovered_ && pressed_) {
            pressed_ = false;
            context.set_pointer_capture(false);
            changed(context);
        }
        return mirn::toolkit::EventFlow::Ignored;
    }
    if (const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event)) {
        // Auto-repeated keys are ignored, so holding Enter does not publish the request again.
        if (!focused_ || key->repeat) return mirn::toolkit::EventFlow::Ignored;
        if (key->key == mirn::toolkit::Key::Enter || key->key == mirn::toolkit::Key::Space) {
            // Keyboard activation asks the page to take focus, unlike a click or a list move.
            activate(true);
            changed(context);
            return mirn::toolkit::EventFlow::Consumed;
        }
    }
    return mirn::toolkit::EventFlow::Ignored;
}

// The row's id is its section title.
std::optional<std::string_view> SidebarRow::id() const { return section_title(section_); }

std::optional<mirn::toolkit::CursorCode> SidebarRow::cursor_at(mirn::toolkit::Point point) const {
    if (mirn::toolkit::contains(rect_, point)) return mirn::toolkit::kCursorPointingHand;
    return std::nullopt;
}

std::optional<mirn::toolkit::AccessibilityNode> SidebarRow::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::ListItem;
    node.label = std::string(section_title(section_));
    // The accessibility id is the encoded "open" action address of the row's section.
    node.id = section_open_action(section_).encode();
    node.bounds = rect_;
    node.focusable = true;
    node.focused = focused_;
    node.actions = {mirn::toolkit::WidgetAction::Click};
    return node;
}

bool SidebarRow::perform_action(mirn::toolkit::WidgetAction action,
                                const mirn::toolkit::ActionValue&, mirn::toolkit::ActionOrigin) {
    // Click is the only action the row performs; any other action reports false.
    if (action != mirn::toolkit::WidgetAction::Click) return false;
    activate();
    return true;
}

std::optional<std::string> SidebarRow::get_state() const {
    // The state reflects the selection given at construction, not hover or focus.
    return std::string(selected_ ? "active" : "inactive");
}

}  // namespace settings
