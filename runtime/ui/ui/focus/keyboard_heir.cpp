#include "ui/focus/keyboard_heir.hpp"

#include <algorithm>
#include <unordered_set>

#include "ui/focus/focus_order.hpp"

namespace mirn::ui::focus {
namespace {

using mirn::toolkit::Widget;

struct NoteWalk {
    const Widget* focused = nullptr;
    std::vector<const Widget*> path;
    bool found = false;
    // The innermost scroll view holding the focused control: the walk ends as it leaves it.
    const Widget* view = nullptr;
    std::vector<const Widget*> holders;
    std::vector<std::string> next;
};

// True when the walk is done.
bool note_walk(Widget& widget, NoteWalk& walk) {
    if (walk.found) {
        // Every stop after it on its page, not the first few: a form of many fields that
        // closes takes all of those with it (its opener, disabled once closed, among them), and
        // the next in order is the first stop after the form.
        if (takes_tab(widget)) {
            if (auto id = widget.id(); id && !id->empty()) walk.next.emplace_back(*id);
        }
    } else if (&widget == walk.focused) {
        walk.found = true;
        walk.holders = walk.path;
        for (const Widget* holder : walk.path) {
            if (holder->as_scrollable() != nullptr) walk.view = holder;
        }
    }
    walk.path.push_back(&widget);
    bool done = false;
    widget.children_mut([&](Widget& child) {
        done = note_walk(child, walk);
        return done ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    walk.path.pop_back();
    return done || (walk.found && &widget == walk.view);
}

void every_widget(const Widget& widget, std::unordered_set<const Widget*>& seen) {
    seen.insert(&widget);
    widget.children([&](const Widget& child) {
        every_widget(child, seen);
        return mirn::toolkit::Walk::Continue;
    });
}

bool encloses(const mirn::toolkit::Rect& outer, const mirn::toolkit::Rect& inner) {
    return inner.y0 >= outer.y0 && inner.y1 <= outer.y1 && inner.x0 >= outer.x0 &&
           inner.x1 <= outer.x1;
}

bool holds_point(const mirn::toolkit::Rect& r, double x, double y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

}  // namespace

void KeyboardHeir::note(Widget& root, const Widget* focused) {
    noted_ = false;
    next_.clear();
    holders_.clear();
    page_.reset();
    if (focused == nullptr) return;
    NoteWalk walk;
    walk.focused = focused;
    note_walk(root, walk);
    if (!walk.found) return;
    noted_ = true;
    id_ = std::string(focused->id().value_or(""));
    box_ = focused->get_rect();
    next_ = std::move(walk.next);
    if (walk.view != nullptr) {
        if (auto node = walk.view->accessibility(); node && node->id && !node->id->empty()) {
            page_ = std::move(node->id);
        }
    }
    for (const Widget* holder : walk.holders) {
        holders_.push_back(Holder{holder, holder->as_scrollable() != nullptr});
    }
}

Widget* KeyboardHeir::heir(Widget& root) const {
    if (!noted_) return nullptr;
    const std::vector<Widget*> holders = keyboard_holders(root);
    Widget* same = nullptr;
    if (!id_.empty()) {
        const auto found = std::ranges::find_if(
            holders, [&](const Widget* holder) { return holder->id() == std::string_view(id_); });
        if (found != holders.end()) same = *found;
    }
    if (Widget* enabled = among(root, focus_order(root), focus_order)) {
        // Nothing scrolls for the heir. Where the next in order lies out of the window and the
        // control itself stands where it was, disabled by its press (a form's opener once the
        // form closed with its service away), it keeps the keyboard there, in view.
        const bool seen = encloses(root.get_rect(), enabled->get_rect());
        if (!seen && same != nullptr && encloses(root.get_rect(), same->get_rect())) return same;
        return enabled;
    }
    if (same != nullptr) return same;
    return among(root, holders, keyboard_holders);
}

Widget* KeyboardHeir::among(Widget& root, const std::vector<Widget*>& stops,
                            std::vector<Widget*> (*inside)(Widget&)) const {
    // Where the pressed control stood, something else may stand now.
    if (box_.width() > 0.0 && box_.height() > 0.0) {
        const double x = (box_.x0 + box_.x1) / 2.0;
        const double y = (box_.y0 + box_.y1) / 2.0;
        const auto in_place = std::ranges::find_if(
            stops, [&](const Widget* stop) { return holds_point(stop->get_rect(), x, y); });
        if (in_place != stops.end()) return *in_place;
    }
    for (const std::string& id : next_) {
        const auto next = std::ranges::find_if(
            stops, [&](const Widget* stop) { return stop->id() == std::string_view(id); });
        if (next != stops.end()) return *next;
    }
    // The first control of the innermost holder still there; not past the page's own view,
    // which shows nothing to take the keyboard yet.
    std::unordered_set<const Widget*> present;
    every_widget(root, present);
    for (auto holder = holders_.rbegin(); holder != holders_.rend(); ++holder) {
        if (!present.contains(holder->widget)) continue;
        // Found in the tree, so alive: it may be walked.
        auto* alive = const_cast<Widget*>(holder->widget);
        const std::vector<Widget*> own = inside(*alive);
        if (!own.empty()) return own.front();
        if (holder->is_view) return nullptr;
    }
    return nullptr;
}

}  // namespace mirn::ui::focus
