#include "ui/loop/scroll_anchor.hpp"

#include <cmath>

#include "ui/widget/scrollable.hpp"

namespace mirn::ui::loop {
namespace {

using mirn::toolkit::Widget;
using widget::Scrollable;

// A difference smaller than this is rounding, not content that moved.
constexpr double kMoved = 0.5;
// The share of its window a view keeps empty past the foot of content that shrank under it,
// at most: a removed row leaves a band, a page built anew with little on it would leave nothing.
constexpr double kMostRoomPastTheFoot = 0.5;

// The innermost scroll view of `root` that holds `target`; null when none does.
Scrollable* view_holding(Widget& widget, const Widget& target, Scrollable* enclosing, bool& found) {
    if (&widget == &target) {
        found = true;
        return enclosing;
    }
    auto* own = dynamic_cast<Scrollable*>(&widget);
    Scrollable* inner = own != nullptr ? own : enclosing;
    Scrollable* holding = nullptr;
    widget.children_mut([&](Widget& child) {
        holding = view_holding(child, target, inner, found);
        return found ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return holding;
}

Scrollable* view_holding(Widget& root, const Widget& target) {
    bool found = false;
    Scrollable* view = view_holding(root, target, nullptr, found);
    return found ? view : nullptr;
}

std::optional<std::string> id_of(const Widget& widget) {
    auto node = widget.accessibility();
    if (!node || !node->id || node->id->empty()) return std::nullopt;
    return std::move(node->id);
}

// The widget of `root` with the accessible id `id`; null when none has it.
const Widget* with_id(const Widget& widget, std::string_view id) {
    if (const std::optional<std::string> own = id_of(widget); own && *own == id) return &widget;
    const Widget* found = nullptr;
    widget.children([&](const Widget& child) {
        found = with_id(child, id);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

// The scroll view `id` names in `root`, or, for a view without an id, `view` itself; null when
// `root` holds neither.
Scrollable* view_named(Widget& widget, const std::optional<std::string>& id,
                       const Scrollable* view) {
    if (auto* own = dynamic_cast<Scrollable*>(&widget);
        own != nullptr && (id ? id_of(*own) == id : own == view)) {
        return own;
    }
    Scrollable* found = nullptr;
    widget.children_mut([&](Widget& child) {
        found = view_named(child, id, view);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

// The top of `target` below the top of the view's content. The content was placed at the
// offset of the last layout, as `target` was, whatever the view scrolled to since.
double content_top(const Scrollable& view, const Widget& target) {
    return target.get_rect().y0 - view.child()->get_rect().y0;
}

}  // namespace

void ScrollAnchor::note(Widget& root, const Widget* focused, double zoom) {
    if (focused == nullptr) {
        noted_.reset();
        return;
    }
    bool in_tree = false;
    const Scrollable* view = view_holding(root, *focused, nullptr, in_tree);
    // Gone before the sync, with a section built anew as an operation ended: the last note
    // stands, and the control built again in its place is found by its id.
    if (!in_tree) return;
    noted_.reset();
    if (view == nullptr || view->child() == nullptr) return;
    const mirn::toolkit::Rect box = focused->get_rect();
    const mirn::toolkit::Rect shown = view->viewport();
    // Out of sight (or never laid out): the person is not looking at it.
    if (!(box.y1 > shown.y0 && box.y0 < shown.y1) || box.height() <= 0.0) return;
    std::optional<std::string> control = id_of(*focused);
    if (!control) return;
    noted_ = Noted{std::move(*control), id_of(*view), view,     content_top(*view, *focused),
                   view->offset().y,    zoom,         shown.y0, false};
}

bool ScrollAnchor::keep(Widget& root, const Widget* focused, double zoom) {
    if (!noted_) return false;
    // Its page left the window (another section's took its place).
    if (view_named(root, noted_->view, noted_->view_widget) == nullptr) {
        noted_->page_left = true;
        return false;
    }
    // The noted control anchors the view for as long as its page shows it, holding the keyboard
    // or not: a button that rests while the work it started runs cannot hold it meanwhile, and
    // what its press brought above it must not move it all the same.
    const Widget* anchor = focused != nullptr && id_of(*focused) == noted_->control
                               ? focused
                               : with_id(root, noted_->control);
    if (noted_->page_left) {
        // Opened anew, the page shows where the person left it when the control shows at once.
        // One that reads its device first shows it only when the reading lands, a while later:
        // the control takes the keyboard back then, but the view stays where the page opened,
        // where keeping that control at its old place would make the page jump as the person
        // reads it, with nothing pressed.
        if (anchor == nullptr) {
            noted_.reset();
            return false;
        }
        noted_->page_left = false;
    }
    if (anchor == nullptr) return stand_where_it_stood(root, zoom);
    Scrollable* view = view_holding(root, *anchor);
    if (view == nullptr || view->child() == nullptr) return false;
    // Another section's page is no successor of the noted one.
    const std::optional<std::string> view_id = id_of(*view);
    if (view_id != noted_->view || (!view_id && view != noted_->view_widget)) return false;
    // Where it stands in the view now, against where it stood, on the screen: at another
    // interface scale the same place in the view's units is another place on the screen. The
    // view's own top moves with the scale too.
    const double content_y = content_top(*view, *anchor);
    const double top = view->viewport().y0;
    const double stood = ((noted_->content_y - noted_->offset) + noted_->view_top) * noted_->zoom;
    const double moved = (content_y - view->offset().y) - (stood / zoom - top);
    noted_->content_y = content_y;
    noted_->zoom = zoom;
    noted_->view_top = top;
    if (std::abs(moved) < kMoved) return false;
    const bool held = view->hold_by(moved);
    noted_->offset = view->offset().y;
    return held;
}

bool ScrollAnchor::stand_where_it_stood(Widget& root, double zoom) {
    Scrollable* view = view_named(root, noted_->view, noted_->view_widget);
    if (view == nullptr || zoom != noted_->zoom) return false;
    // Only content that shrank under a view showing its foot pulls it back; the person's wheel
    // or a reveal moved it otherwise, and those stand.
    const double offset = view->offset().y;
    const double pulled = noted_->offset - offset;
    if (pulled < kMoved || offset < view->max_offset() - kMoved) return false;
    // A page that shows a placeholder while it reads its device again would leave the window
    // mostly empty: it keeps to the foot, and the control is kept in place when it comes back.
    if (pulled > view->viewport().height() * kMostRoomPastTheFoot) return false;
    return view->hold_by(pulled);
}

bool ScrollAnchor::hand_on(Widget& root, const Widget& successor) {
    if (!noted_) return false;
    Scrollable* view = view_holding(root, successor);
    if (view == nullptr || view->child() == nullptr) return false;
    std::optional<std::string> control = id_of(successor);
    if (!control) return false;
    const std::optional<std::string> view_id = id_of(*view);
    if (view_id != noted_->view || (!view_id && view != noted_->view_widget)) return false;
    const double grown = content_top(*view, successor) - noted_->content_y;
    // The successor is anchored from now on, as the noted control was.
    noted_->control = std::move(*control);
    noted_->content_y += grown;
    if (std::abs(grown) < kMoved) return false;
    return view->scroll_to(view->offset().y + grown);
}

}  // namespace mirn::ui::loop
