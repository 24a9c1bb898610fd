#include "ui/accessibility/tree.hpp"

#include <optional>
#include <utility>

#include "ui/accessibility/heading.hpp"
#include "ui/accessibility/selection.hpp"

namespace mirn::ui::accessibility {
namespace {

// Appends the nodes of `widget`'s subtree to `out`: its own node holding those of its
// descendants, or, when it has none, its descendants' nodes directly; nothing for a subtree
// that hides from accessibility.
void collect(const mirn::toolkit::Widget& widget, std::vector<TreeNode>& out) {
    if (widget.hides_from_accessibility()) return;
    std::optional<mirn::toolkit::AccessibilityNode> own = widget.accessibility();
    std::vector<TreeNode>* target = &out;
    if (own) {
        const auto* selectable = dynamic_cast<const Selectable*>(&widget);
        const auto* heading = dynamic_cast<const HeadingLevel*>(&widget);
        out.push_back(TreeNode{std::move(*own),
                               selectable != nullptr && selectable->is_selected(),
                               {},
                               heading != nullptr ? heading->heading_level() : 0});
        target = &out.back().children;
    }
    if (const auto* drawn = dynamic_cast<const DrawnHeading*>(&widget)) {
        if (std::optional<DrawnTitle> title = drawn->drawn_heading()) {
            mirn::toolkit::AccessibilityNode node;
            node.role = mirn::toolkit::Role::Heading;
            node.label = std::move(title->label);
            node.bounds = title->bounds;
            target->push_back(TreeNode{std::move(node), false, {}, title->level});
        }
    }
    widget.children([&](const mirn::toolkit::Widget& child) {
        collect(child, *target);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace

std::vector<TreeNode> build_tree(const mirn::toolkit::Widget& root) {
    std::vector<TreeNode> roots;
    collect(root, roots);
    return roots;
}

}  // namespace mirn::ui::accessibility
