#pragma once

#include <vector>

#include "toolkit/accessibility.hpp"
#include "toolkit/widget.hpp"

namespace mirn::ui::accessibility {

// One node of the accessibility tree: the widget's own node, its selected state, its heading
// level (0 for a node that is no heading) and the nodes found below it.
struct TreeNode {
    mirn::toolkit::AccessibilityNode node;
    bool selected = false;
    std::vector<TreeNode> children;
    int level = 0;

    friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

// The accessibility tree of the widgets under and including `root`, depth first in child order.
// A widget that answers a node becomes a node; a widget without one is transparent, and the
// nodes found below it attach to its nearest ancestor that has one. A title a widget draws
// itself comes first among the nodes below it, as a heading. The answer is a list
// because a root without a node of its own may have several top-level nodes. UI thread only.
std::vector<TreeNode> build_tree(const mirn::toolkit::Widget& root);

}  // namespace mirn::ui::accessibility
