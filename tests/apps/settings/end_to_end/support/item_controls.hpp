#pragma once

// What the accessibility tree says of the items of a page: the block of one item (a device, an
// account) marks every node inside it with the item ("item"), and each control there names or
// describes it.

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/host_calls.hpp"

namespace settings::testing {

// Whether the node's name or description holds `text`.
inline bool node_says(const nlohmann::json& node, const std::string& text) {
    const std::string label = node.value("label", std::string());
    const std::string description =
        node["description"].is_string() ? node["description"].get<std::string>() : "";
    return label.find(text) != std::string::npos || description.find(text) != std::string::npos;
}

// How a screen reader hears a node: its role, its name and its description.
inline std::string heard_as(const nlohmann::json& node) {
    const std::string description =
        node["description"].is_string() ? node["description"].get<std::string>() : "";
    return node["role"].get<std::string>() + " \"" + node["label"].get<std::string>() +
           "\" described by \"" + description + "\"";
}

// The controls of `tree` inside an item's block that neither name nor describe the item, one
// line each; empty when every one says its item.
inline std::vector<std::string> unsaid_items(const nlohmann::json& tree) {
    std::vector<std::string> unsaid;
    each_node(tree, [&](const nlohmann::json& node) {
        if (node["states"]["focusable"] != true || !node.contains("item")) return;
        const std::string item = node["item"].get<std::string>();
        if (!node_says(node, item)) {
            unsaid.push_back(heard_as(node) + " in the block of \"" + item + "\"");
        }
    });
    return unsaid;
}

// The items whose blocks hold a control in `tree`.
inline std::set<std::string> items_with_controls(const nlohmann::json& tree) {
    std::set<std::string> items;
    each_node(tree, [&](const nlohmann::json& node) {
        if (node["states"]["focusable"] == true && node.contains("item")) {
            items.insert(node["item"].get<std::string>());
        }
    });
    return items;
}

}  // namespace settings::testing
