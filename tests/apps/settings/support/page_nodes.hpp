#pragma once

// The accessibility nodes of a shown page, depth first, for tests that read what a page says.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/widget.hpp"
#include "ui/accessibility/heading.hpp"

namespace settings::testing {

inline void collect_nodes(const mirn::toolkit::Widget& widget,
                          std::vector<mirn::toolkit::AccessibilityNode>& nodes) {
    if (auto node = widget.accessibility()) nodes.push_back(std::move(*node));
    widget.children([&](const mirn::toolkit::Widget& child) {
        collect_nodes(child, nodes);
        return mirn::toolkit::Walk::Continue;
    });
}

inline std::vector<mirn::toolkit::AccessibilityNode> page_nodes(const mirn::toolkit::Widget& root) {
    std::vector<mirn::toolkit::AccessibilityNode> nodes;
    collect_nodes(root, nodes);
    return nodes;
}

inline std::optional<mirn::toolkit::AccessibilityNode> node_with_id(
    const mirn::toolkit::Widget& root, std::string_view id) {
    for (auto& node : page_nodes(root)) {
        if (node.id == id) return node;
    }
    return std::nullopt;
}

// The labels of the page's texts, in order.
inline std::vector<std::string> page_texts(const mirn::toolkit::Widget& root) {
    std::vector<std::string> texts;
    for (const auto& node : page_nodes(root)) {
        if (node.role == mirn::toolkit::Role::Text) texts.push_back(node.label);
    }
    return texts;
}

// Whether the page shows a text beginning with `prefix`.
inline bool shows_text_beginning(const mirn::toolkit::Widget& root, std::string_view prefix) {
    return std::ranges::any_of(page_texts(root),
                               [&](const std::string& text) { return text.starts_with(prefix); });
}

// Whether the page shows a card titled `title`: a card draws its title itself, so the title is
// no node of the page's own.
inline bool shows_card_titled(const mirn::toolkit::Widget& root, std::string_view title) {
    const auto* drawn = dynamic_cast<const mirn::ui::accessibility::DrawnHeading*>(&root);
    if (drawn != nullptr) {
        if (auto heading = drawn->drawn_heading(); heading && heading->label == title) return true;
    }
    bool found = false;
    root.children([&](const mirn::toolkit::Widget& child) {
        found = shows_card_titled(child, title);
        return found ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

// How far under the control `id` the page says `words`: from the control's foot to the top of
// the text (the last one saying them); none when the page shows either not.
inline std::optional<double> said_below(const mirn::toolkit::Widget& root, std::string_view id,
                                        std::string_view words) {
    const std::optional<mirn::toolkit::AccessibilityNode> control = node_with_id(root, id);
    std::optional<double> gap;
    for (const auto& node : page_nodes(root)) {
        if (control && node.label == words) gap = node.bounds.y0 - control->bounds.y1;
    }
    return gap;
}

// The text that follows `label` on the page: a value row's value.
inline std::optional<std::string> value_after(const mirn::toolkit::Widget& root,
                                              std::string_view label) {
    const std::vector<std::string> texts = page_texts(root);
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        if (texts[i] == label) return texts[i + 1];
    }
    return std::nullopt;
}

}  // namespace settings::testing
