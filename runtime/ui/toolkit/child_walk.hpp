#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "toolkit/deadline.hpp"
#include "toolkit/widget.hpp"
#include "toolkit/widget_values.hpp"

// The folds with which the contract's defaults combine their children's answers. Each walks
// one level; a child that keeps the default walks its own children in turn. Reading operations
// walk `children`, modifying ones `children_mut`. A widget type that adds an operation of its
// own over children folds it with these too.
namespace mirn::toolkit {

// Calls `visit` on every owned child in order until it answers Stop. For container types
// implementing `children` and `children_mut` over their boxes.
template <class Range, class Visitor>
void visit_owned(Range& boxes, Visitor&& visit) {
    for (auto& child : boxes) {
        if (child && visit(*child) == Walk::Stop) return;
    }
}

// True at the first child that answers true; the children after it are not asked.
template <class Ask>
bool first_true(const Widget& widget, Ask&& ask) {
    bool found = false;
    widget.children([&](const Widget& child) {
        found = ask(child);
        return found ? Walk::Stop : Walk::Continue;
    });
    return found;
}

template <class Ask>
bool first_true_mut(Widget& widget, Ask&& ask) {
    bool found = false;
    widget.children_mut([&](Widget& child) {
        found = ask(child);
        return found ? Walk::Stop : Walk::Continue;
    });
    return found;
}

// Every child is asked; true when at least one answered true.
template <class Ask>
bool ask_all_or(const Widget& widget, Ask&& ask) {
    bool any = false;
    widget.children([&](const Widget& child) {
        any = ask(child) || any;
        return Walk::Continue;
    });
    return any;
}

template <class Ask>
bool ask_all_or_mut(Widget& widget, Ask&& ask) {
    bool any = false;
    widget.children_mut([&](Widget& child) {
        any = ask(child) || any;
        return Walk::Continue;
    });
    return any;
}

// The first present answer in child order; the children after it are not asked.
template <class T, class Ask>
std::optional<T> first_present(const Widget& widget, Ask&& ask) {
    std::optional<T> answer;
    widget.children([&](const Widget& child) {
        answer = ask(child);
        return answer ? Walk::Stop : Walk::Continue;
    });
    return answer;
}

template <class T, class Ask>
std::optional<T> first_present_mut(Widget& widget, Ask&& ask) {
    std::optional<T> answer;
    widget.children_mut([&](Widget& child) {
        answer = ask(child);
        return answer ? Walk::Stop : Walk::Continue;
    });
    return answer;
}

// As first_present_mut, but `mark` (part of the query that `ask` hands to each child) is read
// before every child: once a child has set it, the search ends with none.
template <class T, class Ask>
std::optional<T> first_present_until_stopped(Widget& widget, const StopMark& mark, Ask&& ask) {
    std::optional<T> answer;
    widget.children_mut([&](Widget& child) {
        if (mark.is_set()) return Walk::Stop;
        answer = ask(child);
        return answer ? Walk::Stop : Walk::Continue;
    });
    return answer;
}

// The children's lists joined in child order.
template <class T, class Ask>
std::vector<T> concatenation(const Widget& widget, Ask&& ask) {
    std::vector<T> joined;
    widget.children([&](const Widget& child) {
        std::vector<T> part = ask(child);
        joined.insert(joined.end(), std::make_move_iterator(part.begin()),
                      std::make_move_iterator(part.end()));
        return Walk::Continue;
    });
    return joined;
}

template <class T, class Ask>
std::vector<T> concatenation_mut(Widget& widget, Ask&& ask) {
    std::vector<T> joined;
    widget.children_mut([&](Widget& child) {
        std::vector<T> part = ask(child);
        joined.insert(joined.end(), std::make_move_iterator(part.begin()),
                      std::make_move_iterator(part.end()));
        return Walk::Continue;
    });
    return joined;
}

// The earliest present deadline; a later or equal one does not replace the one held.
template <class Ask>
std::optional<Deadline> earliest(const Widget& widget, Ask&& ask) {
    std::optional<Deadline> soonest;
    widget.children([&](const Widget& child) {
        std::optional<Deadline> candidate = ask(child);
        if (candidate && (!soonest || *candidate < *soonest)) soonest = candidate;
        return Walk::Continue;
    });
    return soonest;
}

// Hands something to every child; the widget itself does nothing.
template <class Hand>
void hand_to_every_child(Widget& widget, Hand&& hand) {
    widget.children_mut([&](Widget& child) {
        hand(child);
        return Walk::Continue;
    });
}

}  // namespace mirn::toolkit
