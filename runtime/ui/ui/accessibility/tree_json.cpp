/*
 * Turns the tree that build_tree returns into JSON text. tree_json writes one array, and
 * write_node writes each top-level node as an object before recursing into its children, depth
 * first and in order. role_name gives each role its string. Each object takes members from the
 * toolkit node (role, label, bounds, states, range, actions) and from TreeNode (selected, level,
 * item).
 */
#include "ui/accessibility/tree_json.hpp"

#include <optional>
#include <utility>

#include "json/writer.hpp"

namespace mirn::ui::accessibility {
namespace {

// The key is written in every case, with the text or with null, so a node without an id,
// description or value still has all three members.
void optional_text(json::Writer& out, std::string_view key,
                   const std::optional<std::string>& text) {
    out.key(key);
    if (text) {
        out.string(*text);
    } else {
        out.null();
    }
}

void write_node(json::Writer& out, const TreeNode& tree) {
    const mirn::toolkit::AccessibilityNode& node = tree.node;
    out.begin_object();
    out.key("role");
    out.string(role_name(node.role));
    out.key("label");
    out.string(node.label);
    optional_text(out, "id", node.id);
    optional_text(out, "description", node.description);
    optional_text(out, "value", node.value);

    out.key("bounds");
    out.begin_array();
    // The four edges go as one array in the order x0, y0, x1, y1, the same order the header shows.
    for (double edge : {node.bounds.x0, node.bounds.y0, node.bounds.x1, node.bounds.y1}) {
        out.floating(edge);
    }
    out.end_array();

    out.key("states");
    out.begin_object();
    out.key("focusable");
    out.boolean(node.focusable);
    out.key("focused");
    out.boolean(node.focused);
    // This state comes from TreeNode rather than the toolkit node: build_tree sets it from
    // Selectable, or for a dropdown's current option.
    out.key("selected");
    out.boolean(tree.selected);
    out.key("enabled");
    out.boolean(node.enabled);
    out.key("checked");
    // Null means the node has no checked state at all, which is not the same as false.
    if (node.checked) {
        out.boolean(*node.checked);
    } else {
        out.null();
    }
    out.end_object();

    out.key("range");
    if (node.range) {
        out.begin_object();
        out.key("minimum");
        out.floating(node.range->minimum);
        out.key("maximum");
        out.floating(node.range->maximum);
        out.key("step");
        out.floating(node.range->step);
        out.end_object();
    } else {
        out.null();
    }

    out.key("actions");
    out.begin_array();
    // One string per action, in the node's own order; a node with no actions gets an empty array.
    for (mirn::toolkit::WidgetAction action : node.actions)
        out.string(mirn::toolkit::action_name(action));
    out.end_array();

    // Only headings carry a level, so that every other node keeps its form.
    if (tree.level > 0) {
        out.key("level");
        out.signed_integer(tree.level);
    }

    // Only nodes inside an item's block carry it, so that every other node keeps its form.
    if (!tree.item.empty()) {
        out.key("item");
        out.string(tree.item);
    }

    out.key("children");
    out.begin_array();
    // Each child's object goes inside the parent's children array, so the nesting in the JSON
    // follows the tree.
    for (const TreeNode& child : tree.children) write_node(out, child);
    out.end_array();
    out.end_object();
}

}  // namespace

std::string_view role_name(mirn::toolkit::Role role) {
    switch (role) {
        case mirn::toolkit::Role::Generic:
            return "generic";
        case mirn::toolkit::Role::Window:
            return "window";
        case mirn::toolkit::Role::Group:
            return "group";
        case mirn::toolkit::Role::Heading:
            return "heading";
        case mirn::toolkit::Role::Text:
            return "text";
        case mirn::toolkit::Role::Image:
            return "image";
        case mirn::toolkit::Role::Button:
            return "button";
        case mirn::toolkit::Role::Toggle:
            return "toggle";
        case mirn::toolkit::Role::Slider:
            return "slider";
        case mirn::toolkit::Role::TextInput:
            return "text_input";
        case mirn::toolkit::Role::ComboBox:
            return "combo_box";
        case mirn::toolkit::Role::ProgressBar:
            return "progress_bar";
        case mirn::toolkit::Role::List:
            return "list";
        case mirn::toolkit::Role::ListItem:
            return "list_item";
        case mirn::toolkit::Role::ScrollArea:
            return "scroll_area";
    }
    // Only a value that matches none of the cases above gets here, and it is written as "generic".
    return "generic";
}

std::string tree_json(std::span<const TreeNode> roots) {
    json::Writer out;
    out.begin_array();
    for (const TreeNode& root : roots) write_node(out, root);
    out.end_array();
    return std::move(out).text();
}

}  // namespace mirn::ui::accessibility
