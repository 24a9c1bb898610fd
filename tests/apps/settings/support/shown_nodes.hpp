#pragma once

// What a page shows, read from the accessibility tree of the fixture's window.

#include <optional>
#include <string_view>
#include <vector>

#include "mirn_ui/accessibility/tree.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {

// Every shown node, depth first.
inline std::vector<toolkit::AccessibilityNode> shown_nodes(PaneFixture& fixture) {
    std::vector<toolkit::AccessibilityNode> out;
    auto walk = [&out](auto& self,
                       const std::vector<mirn::ui::accessibility::TreeNode>& nodes) -> void {
        for (const auto& node : nodes) {
            out.push_back(node.node);
            self(self, node.children);
        }
    };
    walk(walk, mirn::ui::accessibility::build_tree(fixture.driver().root()));
    return out;
}

// The shown node with that id.
inline std::optional<toolkit::AccessibilityNode> shown_node(PaneFixture& fixture,
                                                            std::string_view id) {
    for (auto& node : shown_nodes(fixture)) {
        if (node.id == id) return node;
    }
    return std::nullopt;
}

// Whether a shown node carries that label.
inline bool shows_label(PaneFixture& fixture, std::string_view label) {
    for (const auto& node : shown_nodes(fixture)) {
        if (node.label == label) return true;
    }
    return false;
}

}  // namespace settings::testing
