#pragma once

// The nodes of a shown page as a screen reader is given them (names and descriptions as the
// accessibility tree settles them across the page), depth first.

#include <optional>
#include <string_view>
#include <vector>

#include "toolkit/widget.hpp"
#include "ui/accessibility/tree.hpp"

namespace settings::testing {

inline void flatten_spoken(const std::vector<mirn::ui::accessibility::TreeNode>& nodes,
                           std::vector<mirn::toolkit::AccessibilityNode>& out) {
    for (const auto& node : nodes) {
        out.push_back(node.node);
        flatten_spoken(node.children, out);
    }
}

inline std::optional<mirn::toolkit::AccessibilityNode> spoken_node(
    const mirn::toolkit::Widget& root, std::string_view id) {
    std::vector<mirn::toolkit::AccessibilityNode> nodes;
    flatten_spoken(mirn::ui::accessibility::build_tree(root), nodes);
    for (auto& node : nodes) {
        if (node.id == id) return node;
    }
    return std::nullopt;
}

}  // namespace settings::testing
