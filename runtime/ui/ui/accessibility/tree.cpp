#include "ui/accessibility/tree.hpp"

#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "bounded_text/bounded_text.hpp"
#include "ui/accessibility/heading.hpp"
#include "ui/accessibility/item_block.hpp"
#include "ui/accessibility/options.hpp"
#include "ui/accessibility/row_name.hpp"
#include "ui/accessibility/selection.hpp"

namespace mirn::ui::accessibility {
namespace {

// A dropdown's options as a list below its node, each option an item, the current one selected.
TreeNode options_list(OfferedOptions offered, const mirn::toolkit::AccessibilityNode& owner,
                      const mirn::toolkit::Rect& view) {
    const bool showing = offered.open && !mirn::toolkit::is_culled(offered.bounds, view);
    TreeNode list;
    list.node.role = mirn::toolkit::Role::List;
    list.node.label = owner.label;
    list.node.bounds = offered.bounds;
    list.node.enabled = owner.enabled;
    list.showing = showing;
    const std::size_t count = offered.labels.size();
    // Each option where its row is drawn: a list that scrolls shows some of its options, and
    // the rest lie above or below its box, not showing.
    const bool scrolls = offered.row_height > 0.0;
    const double row = scrolls          ? offered.row_height
                       : count > 0      ? offered.bounds.height() / static_cast<double>(count)
                                        : 0.0;
    const double first = scrolls ? static_cast<double>(offered.first_shown) : 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        TreeNode item;
        item.node.role = mirn::toolkit::Role::ListItem;
        item.node.label = std::move(offered.labels[i]);
        item.node.enabled = owner.enabled;
        const double top = offered.bounds.y0 + row * (static_cast<double>(i) - first);
        item.node.bounds = {offered.bounds.x0, top, offered.bounds.x1, top + row};
        item.selected = offered.current == i;
        item.showing = showing && top >= offered.bounds.y0 && top + row <= offered.bounds.y1 + 0.5;
        list.children.push_back(std::move(item));
    }
    return list;
}

// Whether a node with these bounds shows in the view: some of it lies inside. A node without a
// box of its own (the window's content, which answers for the window) shows as what holds it.
bool showing_in(const mirn::toolkit::Rect& bounds, const mirn::toolkit::Rect& view, bool held) {
    if (!(bounds.width() > 0.0 && bounds.height() > 0.0)) return held;
    return held && !mirn::toolkit::is_culled(bounds, view);
}

// Whether `text` says `item` (a button "Forget MX Keys", a question "Forget MX Keys? ...").
bool says(std::string_view text, std::string_view item) {
    return !item.empty() && text.find(item) != std::string_view::npos;
}

// The item a node is made for: the one its widget names (InRow::owner_name), else the one of
// the item's block it sits in; empty for a node of the page as a whole.
std::string_view item_of(const mirn::toolkit::Widget& widget, std::string_view block_item) {
    const auto* row = dynamic_cast<const InRow*>(&widget);
    if (row != nullptr && !row->owner_name().empty()) return row->owner_name();
    return block_item;
}

// Where a node sits, for telling it apart from others of its name: the item it is made for,
// else its row's name, else the text it follows (a network's name before its "Connect"), else
// the card it is on. A row or item named as the node itself tells nothing apart: a display's
// "Scale" sits in the row "Scale" on every display's card, and the card names the display.
// `out` holds the node last, after the nodes that come before it.
std::string_view context_of(const mirn::toolkit::Widget& widget, const std::vector<TreeNode>& out,
                            std::string_view card, std::string_view item) {
    const std::string& label = out.back().node.label;
    if (!item.empty() && !says(label, item)) return item;
    const auto* row = dynamic_cast<const InRow*>(&widget);
    if (row != nullptr && !row->row_name().empty()) {
        return row->row_name() != label ? row->row_name() : card;
    }
    for (auto it = out.rbegin() + 1; it != out.rend(); ++it) {
        if (it->node.role == mirn::toolkit::Role::Text && !it->node.label.empty()) {
            return it->node.label;
        }
    }
    return card;
}

// The node as a screen reader is given it: label and description within kSpokenTextLimit.
void spoken(mirn::toolkit::AccessibilityNode& node) {
    node.label = mirn::bounded_text::shortened(node.label, kSpokenTextLimit);
    if (node.description) {
        node.description = mirn::bounded_text::shortened(*node.description, kSpokenTextLimit);
    }
}

// Appends the nodes of `widget`'s subtree to `out`: its own node holding those of its
// descendants, or, when it has none, its descendants' nodes directly; nothing for a subtree
// that hides from accessibility. `view` is what the window and the scroll views around the
// widget let be seen.
void collect(const mirn::toolkit::Widget& widget, const mirn::toolkit::Rect& view,
             std::string_view card, std::string_view block_item, bool shown,
             std::vector<TreeNode>& out) {
    if (widget.hides_from_accessibility()) return;
    if (const auto* block = dynamic_cast<const ItemBlockName*>(&widget);
        block != nullptr && !block->item_name().empty()) {
        block_item = block->item_name();
    }
    std::optional<mirn::toolkit::AccessibilityNode> own = widget.accessibility();
    if (own) spoken(*own);
    std::string card_title;
    std::vector<TreeNode>* target = &out;
    if (own) {
        const auto* selectable = dynamic_cast<const Selectable*>(&widget);
        const auto* heading = dynamic_cast<const HeadingLevel*>(&widget);
        const bool showing = showing_in(own->bounds, view, shown);
        shown = showing;
        out.push_back(TreeNode{std::move(*own),
                               selectable != nullptr && selectable->is_selected(),
                               {},
                               heading != nullptr ? heading->heading_level() : 0,
                               showing,
                               {}});
        const std::string_view item = item_of(widget, block_item);
        out.back().context = std::string(context_of(widget, out, card, item));
        out.back().item = std::string(item);
        out.back().owned = !item.empty() && !says(out.back().node.label, item);
        target = &out.back().children;
        if (const auto* offers = dynamic_cast<const OffersOptions*>(&widget)) {
            OfferedOptions offered = offers->offered_options();
            out.back().shown = std::move(offered.shown);
            if (!offered.labels.empty()) {
                target->push_back(options_list(std::move(offered), out.back().node, view));
            }
        }
    }
    if (const auto* drawn = dynamic_cast<const DrawnHeading*>(&widget)) {
        if (std::optional<DrawnTitle> title = drawn->drawn_heading()) {
            mirn::toolkit::AccessibilityNode node;
            node.role = mirn::toolkit::Role::Heading;
            node.label = std::move(title->label);
            node.bounds = title->bounds;
            spoken(node);
            const bool showing = showing_in(node.bounds, view, shown);
            card_title = node.label;
            target->push_back(TreeNode{std::move(node), false, {}, title->level, showing, {}});
        }
    }
    if (!card_title.empty()) card = card_title;
    const std::optional<mirn::toolkit::Rect> clip = widget.child_clip_rect();
    const mirn::toolkit::Rect inner = clip ? mirn::toolkit::visible_part(*clip, view) : view;
    widget.children([&](const mirn::toolkit::Widget& child) {
        collect(child, inner, card, block_item, shown, *target);
        return mirn::toolkit::Walk::Continue;
    });
}

}  // namespace

std::vector<TreeNode> build_tree(const mirn::toolkit::Widget& root) {
    std::vector<TreeNode> roots;
    collect(root, root.get_rect(), {}, {}, true, roots);
    // Controls a person tells apart only by where they sit get that place as their description,
    // and so does every control made for one item (an application, a network).
    // A control with a description of its own that another of its name shares (the same
    // field of two providers, with the same hint) is told apart by its place before that.
    std::map<std::pair<mirn::toolkit::Role, std::string_view>, int> names;
    // Descriptions change below, so the count keeps copies of them.
    std::map<std::tuple<mirn::toolkit::Role, std::string_view, std::string>, int> described;
    const auto count = [&](auto& self, const std::vector<TreeNode>& nodes) -> void {
        for (const TreeNode& tree : nodes) {
            const mirn::toolkit::AccessibilityNode& node = tree.node;
            if (node.focusable) {
                ++names[{node.role, node.label}];
                if (node.description) ++described[{node.role, node.label, *node.description}];
            }
            self(self, tree.children);
        }
    };
    count(count, roots);
    const auto describe = [&](auto& self, std::vector<TreeNode>& nodes) -> void {
        for (TreeNode& tree : nodes) {
            mirn::toolkit::AccessibilityNode& node = tree.node;
            const bool placed =
                node.focusable && !tree.context.empty() && tree.context != node.label;
            // An item's name is the machine's or another program's (a user's full name, a
            // model's), of any length: the description it makes is cut as any other.
            if (placed && !node.description && (tree.owned || names[{node.role, node.label}] > 1)) {
                node.description = mirn::bounded_text::shortened(tree.context, kSpokenTextLimit);
                tree.described_by_context = true;
            } else if (placed && node.description && *node.description != tree.context &&
                       ((tree.owned && !says(*node.description, tree.item)) ||
                        described[{node.role, node.label, *node.description}] > 1)) {
                // A control made for one item says it before its own description (an
                // account's "Edit", described by the account's sync line, names the account).
                node.description = mirn::bounded_text::shortened(
                    tree.context + ", " + *node.description, kSpokenTextLimit);
            }
            self(self, tree.children);
        }
    };
    describe(describe, roots);
    return roots;
}

}  // namespace mirn::ui::accessibility
