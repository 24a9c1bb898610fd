#pragma once

// Reading the running program's answers: outcomes followed to their end, the accessibility tree
// and the frame.

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/running_app.hpp"

namespace settings::testing {

// The outcome once it is no longer pending (or after ten seconds).
inline nlohmann::json finished(RunningApp& app, nlohmann::json outcome) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (outcome["state"] == "pending" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        outcome = nlohmann::json::parse(app.call("Poll", outcome["invocation"].get<std::string>()));
    }
    return outcome;
}

inline nlohmann::json run(RunningApp& app, const std::string& resource, const std::string& action,
                          const std::string& args = "{}") {
    return finished(app, nlohmann::json::parse(app.invoke(resource, action, args)));
}

inline nlohmann::json accessibility_tree(RunningApp& app) {
    std::string text;
    app.proxy()
        .callMethod("Accessibility")
        .onInterface(RunningApp::kInterface)
        .storeResultsTo(text);
    return nlohmann::json::parse(text);
}

inline std::string text_of(const nlohmann::json& node, const char* key) {
    return node.is_object() && node.contains(key) && node[key].is_string()
               ? node[key].get<std::string>()
               : std::string();
}

// The node with that id, or null.
inline nlohmann::json find_node(const nlohmann::json& tree, const std::string& id) {
    if (tree.is_array()) {
        for (const nlohmann::json& child : tree) {
            if (nlohmann::json found = find_node(child, id); !found.is_null()) return found;
        }
        return nlohmann::json();
    }
    if (text_of(tree, "id") == id) return tree;
    return tree.contains("children") ? find_node(tree["children"], id) : nlohmann::json();
}

inline bool contains_label(const nlohmann::json& tree, const std::string& label) {
    if (tree.is_array()) {
        for (const nlohmann::json& child : tree) {
            if (contains_label(child, label)) return true;
        }
        return false;
    }
    if (text_of(tree, "label") == label) return true;
    return tree.contains("children") && contains_label(tree["children"], label);
}

// Waits until the window shows a node labelled `label` (the page follows at its next turn).
inline bool shows_label(RunningApp& app, const std::string& label) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!contains_label(accessibility_tree(app), label)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Writes the current frame into the test artefacts folder.
inline bool save_frame(RunningApp& app, const std::string& name) {
    const std::filesystem::path frame =
        std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts" / (name + ".png");
    std::filesystem::create_directories(frame.parent_path());
    bool saved = false;
    app.proxy()
        .callMethod("SaveFrame")
        .onInterface(RunningApp::kInterface)
        .withArguments(frame.string())
        .storeResultsTo(saved);
    return saved;
}

}  // namespace settings::testing
