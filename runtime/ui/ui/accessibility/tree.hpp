#pragma once

#include <cstddef>
#include <vector>

#include "toolkit/accessibility.hpp"
#include "toolkit/widget.hpp"

namespace mirn::ui::accessibility {

// One node of the accessibility tree: the widget's own node, its selected state, its heading
// level (0 for a node that is no heading), whether it shows, and the nodes found below it.
struct TreeNode {
    mirn::toolkit::AccessibilityNode node;
    bool selected = false;
    std::vector<TreeNode> children;
    int level = 0;
    // Some of the node lies inside the window and every scroll view around it.
    bool showing = true;
    // Where the node sits (its row's name, else the text before it, else the title of the card
    // around it), which describes it where its name alone is shared on the page.
    std::string context;
    // The node's description is its context, the text or heading that tells it apart: that node
    // describes it.
    bool described_by_context = false;
    // The item the node is made for: the one its widget names (InRow::owner_name), else the one
    // of the item's block it sits in (ItemBlockName); empty for a node of the page as a whole.
    std::string item;
    // The node's name does not say its item, so the item is its context and describes it
    // whether or not another control shares the node's name.
    bool owned = false;
    // What a list of choices shows while closed (OfferedOptions::shown); empty for any other
    // node.
    std::string shown{};

    friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

// The most code points of a node's label or description the tree gives: a screen reader speaks
// them whole, and a text of pages (a firmware release's notes) would hold it for minutes. The
// page still shows the text whole; the tree ends it with an ellipsis.
inline constexpr std::size_t kSpokenTextLimit = 500;

// The accessibility tree of the widgets under and including `root`, depth first in child order.
// A widget that answers a node becomes a node; a widget without one is transparent, and the
// nodes found below it attach to its nearest ancestor that has one. Every node inside an item's
// block is made for that item, and a control that does not name the item is described by it. A title a widget draws
// itself comes first among the nodes below it, as a heading. A node scrolled out of its view,
// or outside the window, is not showing. Controls that share a role and name, and controls made
// for one item, are described by their context, unless they have a description of their own.
// The answer is a list because a root without a node of its own may have several top-level
// nodes. UI thread only.
std::vector<TreeNode> build_tree(const mirn::toolkit::Widget& root);

}  // namespace mirn::ui::accessibility
