#pragma once

// A page whose list runs far past the window, shown in a scroll view as the application shows
// it: which of the list's controls are built, and whether the keyboard and an id reach a control
// far down the list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "toolkit/event.hpp"
#include "ui/focus/focus_order.hpp"
#include "ui/widget/scrollable.hpp"

namespace settings::testing {

// The pane `make` builds, in a scroll view filling the fixture's window.
inline PaneFixture::Maker in_scroll_view(PaneFixture::Maker make) {
    return [make = std::move(make)](const PaneInputs& inputs) -> mirn::toolkit::WidgetBox {
        auto view = std::make_unique<mirn::ui::widget::Scrollable>();
        view->with_child(make(inputs));
        return view;
    };
}

// How many built controls of the page carry an id beginning with `prefix`.
inline std::size_t built_with_prefix(PaneFixture& fixture, std::string_view prefix) {
    std::size_t count = 0;
    for (const auto& node : page_nodes(fixture.driver().root())) {
        count += node.id && node.id->starts_with(prefix);
    }
    return count;
}

// The id of the control that holds the keyboard; empty when none does or it has none.
inline std::string focused_id(PaneFixture& fixture) {
    const mirn::toolkit::Widget* focused = fixture.driver().interaction().focus().focused();
    if (focused == nullptr) return {};
    auto node = focused->accessibility();
    return node && node->id ? *node->id : std::string();
}

// Presses Tab `presses` times from the control with id `from`; `together`: all the presses come
// in one turn of the loop, as held or typed-ahead keys do, else each in a turn of its own. The
// ids the keyboard passed over, in order.
inline std::vector<std::string> tab_from(PaneFixture& fixture, const std::string& from,
                                         int presses, bool together) {
    std::vector<std::string> passed;
    // Built, and brought into view, wherever the view was left.
    if (fixture.driver().root().build_node_with_id(from)) fixture.turn();
    mirn::toolkit::Widget* start = mirn::ui::focus::focusable_with_id(fixture.driver().root(), from);
    if (start == nullptr) {
        ADD_FAILURE() << from << " takes no focus";
        return passed;
    }
    fixture.driver().interaction().focus().focus(*start);
    fixture.driver().root().reveal_descendant(*start);
    fixture.driver().invalidate();
    fixture.turn();
    for (int i = 0; i < presses; ++i) {
        fixture.driver().handle_event(
            mirn::toolkit::KeyPressed{mirn::toolkit::Key::Tab, 0, 0, {}, false}, 1.0);
        passed.push_back(focused_id(fixture));
        if (!together) fixture.turn();
    }
    fixture.turn();
    return passed;
}

}  // namespace settings::testing
