#include "ui/widget/lazy_column.hpp"

#include <utility>

#include "toolkit/child_walk.hpp"
#include "ui/layout/session.hpp"
#include "ui/widget/geometry.hpp"

namespace mirn::ui::widget {
namespace {

// Within one window's height above or below the window: built.
bool near_window(const mirn::toolkit::Rect& r, double window) {
    // Distances are in viewport heights with the view from 0 to window: for a 600 window an item
    // is near when it ends at or below −600 and starts at or above 1200.
    return r.y1 >= -window && r.y0 <= 2.0 * window;
}

// More than two windows away: dropped.
bool far_from_window(const mirn::toolkit::Rect& r, double window) {
    // The band between near and far gives slack so items at the edge are not rebuilt and dropped
    // on alternate passes: for a 600 window an item at y0 = 1500 is neither built nor dropped.
    return r.y1 < -2.0 * window || r.y0 > 3.0 * window;
}

// Whether the focus or the pointer is somewhere in the subtree.
bool holds_interaction(const mirn::toolkit::Widget& widget) {
    // Checks this widget, then recurses into each child until one holds interaction.
    if (widget.is_focused() || widget.wants_pointer_capture()) return true;
    return mirn::toolkit::first_true(
        widget, [](const mirn::toolkit::Widget& child) { return holds_interaction(child); });
}

}  // namespace

std::optional<double> LazyColumn::Heights::of(std::size_t index) const {
    // Nothing is known for an index never recorded or past the table's end.
    return index < heights_.size() ? heights_[index] : std::nullopt;
}

std::optional<double> LazyColumn::Heights::typical() const {
    // The mean of the recorded heights; nothing before the first record.
    if (measured_ == 0) return std::nullopt;
    return sum_ / static_cast<double>(measured_);
}

// Recording an index again swaps its old height out of the sum without counting it twice:
// record(3, 40) then record(3, 50) leaves one measured item and a sum of 50.
void LazyColumn::Heights::record(std::size_t index, double height) {
    if (index >= heights_.size()) heights_.resize(index + 1);
    std::optional<double>& slot = heights_[index];
    if (slot) {
        sum_ -= *slot;
    } else {
        ++measured_;
    }
    slot = height;
    sum_ += height;
}

LazyColumn::LazyColumn(std::size_t count, Builder build, Finder find,
                       std::shared_ptr<Heights> heights)
    : items_(count),
      build_(std::move(build)),
      find_(std::move(find)),
      heights_(heights ? std::move(heights) : std::make_shared<Heights>()) {
    style_.direction = layout::Direction::column;
    style_.min_width = layout::Dimension::points(0);
}

LazyColumn& LazyColumn::with_spacing(double spacing) {
    style_.gap = spacing;
    return *this;
}

mirn::toolkit::Widget* LazyColumn::built(std::size_t index) const {
    // Null both for an index past the end and for an item not built.
    return index < items_.size() ? items_[index].widget.get() : nullptr;
}

void LazyColumn::sync(mirn::toolkit::SyncContext& context) {
    for (Item& item : items_) {
        if (item.widget) item.widget->sync(context);
    }
}

bool LazyColumn::update() {
    bool again = false;
    for (Item& item : items_) {
        // The child's update comes before the ||, so every built item updates.
        if (item.widget) again = item.widget->update() || again;
    }
    return again;
}

bool LazyColumn::kept_for_keys(std::size_t index) const {
    // Tab into the list from either side lands on its end item, and Tab or Shift+Tab from an
    // item on the next one, wherever the view stands: a key never steps over an item.
    if (index == 0 || index + 1 == items_.size() || items_[index].asked) return true;
    const auto holds = [&](std::size_t at) {
        return at < items_.size() && items_[at].widget && holds_interaction(*items_[at].widget);
    };
    return holds(index) || holds(index - 1) || holds(index + 1);
}

// Dropping needs a known placed rectangle, so an item built but not yet placed is never dropped
// here. Wanted items are built after; a null from the Builder leaves the item unbuilt.
void LazyColumn::refresh_built(double window) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.widget && item.placed && far_from_window(*item.placed, window) &&
            !kept_for_keys(i)) {
            item.widget.reset();
            structure_dirty_ = true;
        }
    }
    // std::exchange empties wanted_, so each request is acted on once.
    for (std::size_t index : std::exchange(wanted_, {})) {
        Item& item = items_[index];
        if (!item.widget) item.widget = build_(index);
    }
}

mirn::toolkit::LayoutNode LazyColumn::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    if (session == nullptr) return {};
    refresh_built(session->viewport().height);
    // Before any item is measured typical_ is 0 and unmeasured items stand in with no height.
    typical_ = heights_->typical().value_or(0.0);
    // Each run of items not built stands in as one empty box as high as the run with the gaps
    // inside it: a pass costs a node per built item, whatever the list holds.
    segments_.clear();
    std::vector<mirn::toolkit::LayoutNode> nodes;
    double run = 0.0;
    // Only acts when the last segment is the unbuilt run reaching up to end, and emits one node of
    // fixed height for it. Equal min height and a shrink of 0 keep the layout from squeezing it.
    const auto close_run = [&](std::size_t end) {
        if (segments_.empty() || segments_.back().built || segments_.back().end != end) return;
        layout::Style stand_in;
        stand_in.height = layout::Dimension::points(run);
        stand_in.min_height = stand_in.height;
        stand_in.shrink = 0.0;
        segments_.back().node = session->add_node(stand_in);
        nodes.push_back(segments_.back().node);
    };
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.widget) {
            close_run(i);
            item.node = item.widget->build_layout(context);
            segments_.push_back({i, i + 1, true, item.node});
            nodes.push_back(item.node);
            continue;
        }
        // A measured height when there is one, else the average.
        const double height = heights_->of(i).value_or(typical_);
        if (segments_.empty() || segments_.back().built) {
            segments_.push_back({i, i + 1, false, {}});
            run = height;
        } else {
            // Example: unbuilt heights 40, unmeasured with average 50, and 60 with gap 8 sum to 40
            // + 8 + 50 + 8 + 60 = 166.
            segments_.back().end = i + 1;
            run += style_.gap + height;
        }
    }
    // Closes a run that reaches the list's end.
    close_run(items_.size());
    node_ = session->add_node(style_, nodes);
    session->register_widget(node_, *this);
    built_ = true;
    return node_;
}

void LazyColumn::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                              mirn::toolkit::Point origin) {
    const layout::Session* session = layout::Session::find(layout);
    if (session == nullptr) return;
    rect_ = session->place(node_, origin);
    const double window = session->viewport().height;
    // Whether any item has ever been measured.
    const bool measured = heights_->typical().has_value();
    wanted_.clear();
    for (const Segment& segment : segments_) {
        const mirn::toolkit::Rect box = session->place(segment.node, {rect_.x0, rect_.y0});
        if (segment.built) {
            Item& item = items_[segment.first];
            item.placed = box;
            // An item whose widget was dropped after the build pass keeps only its placed
            // rectangle.
            if (!item.widget) continue;
            item.widget->apply_layout(layout, {rect_.x0, rect_.y0});
            // The height is recorded for later estimates; once the item comes near the window the
            // request that kept it is cleared.
            heights_->record(segment.first, box.height());
            if (near_window(box, window)) item.asked = false;
            continue;
        }
        // Where each item of the run would stand, as the build pass summed them.
        double top = box.y0;
        for (std::size_t i = segment.first; i < segment.end; ++i) {
            const double height = heights_->of(i).value_or(typical_);
            const mirn::toolkit::Rect placed{box.x0, top, box.x1, top + height};
            items_[i].placed = placed;
            top += height + style_.gap;
            // The item is wanted if near the window or kept for keys; before any measurement only
            // the first such item is taken.
            if ((near_window(placed, window) || kept_for_keys(i)) &&
                (measured || wanted_.empty())) {
                // Before any item was measured the stand-ins have no height: one item is built
                // to learn it, the others at the next pass.
                wanted_.push_back(i);
            }
        }
    }
    // Asks for another build pass to build the wanted items.
    if (!wanted_.empty()) structure_dirty_ = true;
}

void LazyColumn::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw_with_presence(canvas, context, {});
}

void LazyColumn::draw_with_presence(mirn::toolkit::Canvas& canvas,
                                    const mirn::toolkit::DrawContext& context,
                                    const mirn::toolkit::PresenceContext& presence) {
    // A culled column skips every item; the others draw in index order.
    if (culled(rect_, presence)) return;
    for (Item& item : items_) {
        if (item.widget) item.widget->draw_with_presence(canvas, context, presence);
    }
}

mirn::toolkit::EventFlow LazyColumn::handle_event(const mirn::toolkit::Event& event,
                                                  mirn::toolkit::EventContext& context) {
    // Items are tried in index order, and the first to consume the event ends the search.
    for (Item& item : items_) {
        if (item.widget &&
            item.widget->handle_event(event, context) == mirn::toolkit::EventFlow::Consumed) {
            return mirn::toolkit::EventFlow::Consumed;
        }
    }
    return mirn::toolkit::EventFlow::Ignored;
}

// Only built items are visited, in order, until a visit returns Stop.
void LazyColumn::children(mirn::toolkit::ChildVisitor visit) const {
    for (const Item& item : items_) {
        if (item.widget && visit(*item.widget) == mirn::toolkit::Walk::Stop) return;
    }
}

void LazyColumn::children_mut(mirn::toolkit::ChildVisitorMut visit) {
    for (Item& item : items_) {
        if (item.widget && visit(*item.widget) == mirn::toolkit::Walk::Stop) return;
    }
}

bool LazyColumn::build_node_with_id(std::string_view id) {
    // The base search runs first; only then is the Finder asked to map the id to an item index.
    if (Widget::build_node_with_id(id)) return true;
    const std::optional<std::size_t> index = find_ ? find_(id) : std::nullopt;
    // An unmapped id, an index past the end or an item already built gives false.
    if (!index || *index >= items_.size() || items_[*index].widget) return false;
    Item& item = items_[*index];
    item.widget = build_(*index);
    // Clearing placed keeps refresh_built from dropping the item before it is placed again.
    item.placed.reset();
    if (!item.widget) return false;
    // asked keeps the item through kept_for_keys until it comes near the window.
    item.asked = true;
    structure_dirty_ = true;
    return true;
}

bool LazyColumn::build_all_nodes() {
    bool built = false;
    // Every item not yet built is built; clearing placed keeps each of them from being dropped
    // before it is placed.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (item.widget) continue;
        item.widget = build_(i);
        item.placed.reset();
        built = built || item.widget != nullptr;
    }
    if (built) structure_dirty_ = true;
    // The base call runs even when items were built here.
    return Widget::build_all_nodes() || built;
}

bool LazyColumn::take_structure_dirty() {
    // Takes this column's own flag, then each built item's; the child's call comes before the ||
    // so every flag is cleared.
    bool dirty = std::exchange(structure_dirty_, false);
    for (Item& item : items_) {
        if (item.widget) dirty = item.widget->take_structure_dirty() || dirty;
    }
    return dirty;
}

// Only built items can ask for a redraw.
bool LazyColumn::needs_redraw() const {
    for (const Item& item : items_) {
        if (item.widget && item.widget->needs_redraw()) return true;
    }
    return false;
}

void LazyColumn::collect_damage(std::vector<mirn::toolkit::Rect>& damage) const {
    // Damage comes only from built items.
    for (const Item& item : items_) {
        if (item.widget) item.widget->collect_damage(damage);
    }
}

void LazyColumn::mark_drawn() {
    for (Item& item : items_) {
        if (item.widget) item.widget->mark_drawn();
    }
}

bool LazyColumn::is_layout_dirty() const {
    // Dirty until built and placed, or while any built item is dirty.
    if (!built_ || never_laid_out(rect_)) return true;
    for (const Item& item : items_) {
        if (item.widget && item.widget->is_layout_dirty()) return true;
    }
    return false;
}

}  // namespace mirn::ui::widget
