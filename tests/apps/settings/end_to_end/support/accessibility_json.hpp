#pragma once

// Searches of the accessibility tree the running program answers as JSON.

#include <nlohmann/json.hpp>
#include <string>

namespace settings::testing {

inline std::string json_text(const nlohmann::json& node, const char* key) {
    return node.contains(key) && node[key].is_string() ? node[key].get<std::string>()
                                                      : std::string();
}

// The first node with that id, depth first; null when there is none.
inline nlohmann::json find_node(const nlohmann::json& tree, const std::string& id) {
    if (tree.is_array()) {
        for (const nlohmann::json& child : tree) {
            if (nlohmann::json found = find_node(child, id); !found.is_null()) return found;
        }
        return nlohmann::json();
    }
    if (json_text(tree, "id") == id) return tree;
    return tree.contains("children") ? find_node(tree["children"], id) : nlohmann::json();
}

inline bool contains_label(const nlohmann::json& tree, const std::string& label) {
    if (tree.is_array()) {
        for (const nlohmann::json& child : tree) {
            if (contains_label(child, label)) return true;
        }
        return false;
    }
    if (json_text(tree, "label") == label) return true;
    return tree.contains("children") && contains_label(tree["children"], label);
}

}  // namespace settings::testing
