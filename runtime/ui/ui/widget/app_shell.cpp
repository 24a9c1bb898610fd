/*
 * Lays out, draws and routes events for a two-panel frame: a navigation column, optionally topped
 * by a search field, beside a content panel. build_layout decides narrow mode from the viewport
 * width and adds layout nodes only for the panels it will show. apply_layout, drawing and
 * handle_event then treat a valid nav_node_ or content_node_ as the record of what is shown, so
 * they depend on a preceding build_layout. Setters only raise flags: structure_dirty_ for changed
 * children or panel switches, relayout_ for size and mode settings, and focus_content_ for a focus
 * request that take_focus_request answers after layout.
 */
#include "ui/widget/app_shell.hpp"

#include <cmath>

#include "ui/draw/cairo_canvas.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {
namespace {

// The first control under `widget` that takes the keyboard and was laid out, in tree order; a
// scroll view around the page is no control.
mirn::toolkit::Widget* first_focusable(mirn::toolkit::Widget& widget) {
    const mirn::toolkit::Rect r = widget.get_rect();
    // A scroll view is passed over but its children are still searched below, so the first control
    // inside it can be found.
    if (widget.is_focusable() && widget.as_scrollable() == nullptr && widget.is_enabled() &&
        r.width() > 0.0 && r.height() > 0.0) {
        return &widget;
    }
    mirn::toolkit::Widget* found = nullptr;
    // Depth-first in child order; the walk stops at the first hit, so later siblings are not
    // visited.
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        found = first_focusable(child);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

}  // namespace

AppShell::AppShell(std::unique_ptr<mirn::toolkit::Widget> nav,
                   std::unique_ptr<mirn::toolkit::Widget> content)
    : nav_(std::move(nav)), content_(std::move(content)) {}

// Adding or replacing the search field changes the navigation panel's children, so it raises a
// structure flag rather than only asking for a relayout.
AppShell& AppShell::with_search(std::unique_ptr<mirn::toolkit::Widget> search) {
    search_ = std::move(search);
    structure_dirty_ = true;
    return *this;
}

// Only a relayout is requested: narrow_ itself is recomputed from the viewport in the next
// build_layout.
AppShell& AppShell::with_narrow_screen(bool enabled) {
    narrow_enabled_ = enabled;
    relayout_ = true;
    return *this;
}

AppShell& AppShell::with_id(std::string id) {
    id_ = std::move(id);
    return *this;
}

// A non-finite or negative width is ignored but still requests a relayout; zero is accepted.
void AppShell::set_nav_width(double width) {
    if (std::isfinite(width) && width >= 0.0) nav_width_ = width;
    relayout_ = true;
}

// With a breakpoint of 0, no non-negative viewport width is smaller, so narrow mode stays off.
void AppShell::set_breakpoint(double width) {
    if (std::isfinite(width) && width >= 0.0) breakpoint_ = width;
    relayout_ = true;
}

void AppShell::set_nav(std::unique_ptr<mirn::toolkit::Widget> nav) {
    nav_ = std::move(nav);
    structure_dirty_ = true;
}

// Because this clears the request, a focus_content() meant for the new page has to come after
// set_content.
void AppShell::set_content(std::unique_ptr<mirn::toolkit::Widget> content) {
    content_ = std::move(content);
    structure_dirty_ = true;
    focus_content_ = false;
}

void AppShell::focus_content() {
    focus_content_ = true;
    // The request is taken after a layout: one comes even when the content stays as it was.
    relayout_ = true;
}

// Returns null while there is no request, no content, or while narrow mode shows the navigation.
// The flag stays set when no focusable control is found yet, so a later call after the content
// lays out its controls can still succeed.
mirn::toolkit::Widget* AppShell::take_focus_request() {
    if (!focus_content_ || !content_ || !shows_content()) return nullptr;
    mirn::toolkit::Widget* first = first_focusable(*content_);
    if (first != nullptr) focus_content_ = false;
    return first;
}

// A structure change is flagged only in narrow mode, where the hidden panel's nodes are dropped;
// in wide mode the choice is only remembered for a later switch to narrow.
void AppShell::notify_selection() {
    if (!nav_hidden_) {
        nav_hidden_ = true;
        if (narrow_) structure_dirty_ = true;
    }
}

void AppShell::show_navigation() {
    if (nav_hidden_) {
        nav_hidden_ = false;
        if (narrow_) structure_dirty_ = true;
    }
}

std::optional<std::string_view> AppShell::id() const {
    if (!id_) return std::nullopt;
    return std::string_view(*id_);
}

void AppShell::sync(mirn::toolkit::SyncContext& context) {
    if (search_) search_->sync(context);
    if (nav_) nav_->sync(context);
    if (content_) content_->sync(context);
}

// Both results are stored before they are combined, so the content is updated even when the
// navigation already reports true.
bool AppShell::update() {
    const bool nav = nav_ && nav_->update();
    const bool content = content_ && content_->update();
    return nav || content;
}

// Without a layout session nothing is built and an empty node is returned. At width 600 with
// narrow-screen support and the default breakpoint of 720, narrow mode is on: before a selection
// only the navigation is built and it grows to fill the row, and after notify_selection only the
// content is built. At width 1000 both panels are built, the navigation at nav_width_ and the
// content taking the rest.
mirn::toolkit::LayoutNode AppShell::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    narrow_ = narrow_enabled_ && context.viewport().width < breakpoint_;
    relayout_ = false;

    std::vector<mirn::toolkit::LayoutNode> panels;
    // Resetting both nodes first leaves a hidden panel's node invalid, which the later passes read
    // as not shown.
    nav_node_ = {};
    content_node_ = {};
    if (shows_nav()) {
        std::vector<mirn::toolkit::LayoutNode> nav_parts;
        if (search_) {
            layout::Style slot;
            slot.padding = layout::Edges::symmetric(kNavPadding, 0.0);
            // The navigation below scrolls; the field keeps its height and the padding above.
            slot.shrink = 0.0;
            const mirn::toolkit::LayoutNode search = search_->build_layout(context);
            // The search field is wrapped in a padded slot, added before the navigation, so
            // apply_layout finds it as the panel's first child.
            nav_parts.push_back(session->add_node(slot, std::span(&search, 1)));
        }
        if (nav_) nav_parts.push_back(nav_->build_layout(context));
        layout::Style panel;
        panel.direction = layout::Direction::column;
        panel.padding = layout::Edges{0.0, kNavPadding, 0.0, 0.0};
        panel.gap = kNavPadding;
        panel.shrink = 0.0;
        // A zero minimum height lets the column be shorter than its children's natural height
        // instead of growing past the frame.
        panel.min_height = layout::Dimension::points(0);
        if (narrow_) {
            panel.grow = 1.0;
        } else {
            panel.width = layout::Dimension::points(nav_width_);
        }
        nav_node_ = session->add_node(panel, nav_parts);
        panels.push_back(nav_node_);
    }
    if (shows_content()) {
        std::vector<mirn::toolkit::LayoutNode> content_parts;
        if (content_) content_parts.push_back(content_->build_layout(context));
        layout::Style panel;
        panel.direction = layout::Direction::column;
        panel.grow = 1.0;
        panel.shrink = 1.0;
        // Zero minimums let the content shrink below its children's natural size instead of
        // pushing the row wider than the viewport.
        panel.min_width = layout::Dimension::points(0);
        panel.min_height = layout::Dimension::points(0);
        content_node_ = session->add_node(panel, content_parts);
        panels.push_back(content_node_);
    }
    layout::Style frame;
    frame.direction = layout::Direction::row;
    frame.width = layout::Dimension::percent(100);
    frame.height = layout::Dimension::percent(100);
    node_ = session->add_node(frame, panels);
    session->register_widget(node_, *this);
    return node_;
}

// Places the frame at origin, then both panels relative to the frame's top-left corner, then each
// child at its panel's corner. The search field is placed through its slot, so the slot padding is
// included.
void AppShell::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                            mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
    const mirn::toolkit::Point inner{rect_.x0, rect_.y0};
    nav_rect_ = nav_node_.is_valid() ? session->place(nav_node_, inner) : mirn::toolkit::Rect{};
    content_rect_ =
        content_node_.is_valid() ? session->place(content_node_, inner) : mirn::toolkit::Rect{};
    if (nav_node_.is_valid()) {
        const mirn::toolkit::Point nav_origin{nav_rect_.x0, nav_rect_.y0};
        if (search_) {
            const auto parts = session->tree().children(nav_node_.index);
            // parts.front() is the search slot because build_layout adds it first whenever search_
            // exists.
            const mirn::toolkit::Rect slot = session->place({parts.front()}, nav_origin);
            search_->apply_layout(layout, {slot.x0, slot.y0});
        }
        if (nav_) nav_->apply_layout(layout, nav_origin);
    }
    if (content_node_.is_valid() && content_) {
        content_->apply_layout(layout, {content_rect_.x0, content_rect_.y0});
    }
}

void AppShell::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw_with_presence(canvas, context, {});
}

void AppShell::draw_with_presence(mirn::toolkit::Canvas& canvas,
                                  const mirn::toolkit::DrawContext& context,
                                  const mirn::toolkit::PresenceContext& presence) {
    if (culled(rect_, presence)) return;
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    // Backgrounds need both a Cairo canvas and a frame context; the children below are drawn
    // either way.
    if (cairo != nullptr && frame != nullptr) {
        const theme::Palette& colors = frame->mirn_theme().colors;
        cairo->fill_rect(to_draw(rect_), colors.background);
        if (nav_node_.is_valid()) {
            cairo->fill_rect(to_draw(nav_rect_), colors.sidebar);
            if (content_node_.is_valid()) {
                // The separator sits half a unit inside the navigation's right edge, so a 1-unit
                // line centred there covers one whole pixel column at scale 1. It is drawn only
                // when both panels show.
                const double x = nav_rect_.x1 - 0.5;
                const draw::Point edge[] = {{x, nav_rect_.y0}, {x, nav_rect_.y1}};
                cairo->stroke_polyline(edge, 1.0, colors.card_border);
            }
        }
    }
    if (nav_node_.is_valid()) {
        if (search_) search_->draw_with_presence(canvas, context, presence);
        if (nav_) nav_->draw_with_presence(canvas, context, presence);
    }
    if (content_node_.is_valid() && content_) {
        content_->draw_with_presence(canvas, context, presence);
    }
}

mirn::toolkit::EventFlow AppShell::handle_event(const mirn::toolkit::Event& event,
                                                mirn::toolkit::EventContext& context) {
    // A child takes the event only when it returns Consumed; a null child declines.
    auto offer = [&](mirn::toolkit::Widget* w) {
        return w != nullptr &&
               w->handle_event(event, context) == mirn::toolkit::EventFlow::Consumed;
    };
    // The search field gets the event before the navigation, and both only when the navigation
    // panel was built. The content is offered last, so a panel hidden in narrow mode sees no
    // input.
    if (nav_node_.is_valid() && (offer(search_.get()) || offer(nav_.get()))) {
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (content_node_.is_valid() && offer(content_.get()))
        return mirn::toolkit::EventFlow::Consumed;
    return mirn::toolkit::EventFlow::Ignored;
}

void AppShell::children(mirn::toolkit::ChildVisitor visit) const {
    // Visits the search field, navigation and content in that order, including any panel hidden in
    // narrow mode.
    for (const mirn::toolkit::Widget* w : {search_.get(), nav_.get(), content_.get()}) {
        if (w != nullptr && visit(*w) == mirn::toolkit::Walk::Stop) return;
    }
}

void AppShell::children_mut(mirn::toolkit::ChildVisitorMut visit) {
    for (mirn::toolkit::Widget* w : {search_.get(), nav_.get(), content_.get()}) {
        if (w != nullptr && visit(*w) == mirn::toolkit::Walk::Stop) return;
    }
}

bool AppShell::needs_idle_sync() const {
    for (const mirn::toolkit::Widget* w : {search_.get(), nav_.get(), content_.get()}) {
        if (w != nullptr && w->needs_idle_sync()) return true;
    }
    return false;
}

bool AppShell::needs_animation_frame() const {
    for (const mirn::toolkit::Widget* w : {search_.get(), nav_.get(), content_.get()}) {
        if (w != nullptr && w->needs_animation_frame()) return true;
    }
    return false;
}

// Clears this shell's flag and then each child's. The child call comes before the ||, so no child
// keeps a stale flag once dirty is already true.
bool AppShell::take_structure_dirty() {
    bool dirty = structure_dirty_;
    structure_dirty_ = false;
    for (mirn::toolkit::Widget* w : {search_.get(), nav_.get(), content_.get()}) {
        if (w != nullptr) dirty = w->take_structure_dirty() || dirty;
    }
    return dirty;
}

// True before the first layout, after any setting change, or when any child needs measuring.
bool AppShell::layout_needs_measure() const {
    if (relayout_ || never_laid_out(rect_)) return true;
    for (const mirn::toolkit::Widget* w : {search_.get(), nav_.get(), content_.get()}) {
        if (w != nullptr && w->layout_needs_measure()) return true;
    }
    return false;
}

}  // namespace mirn::ui::widget
