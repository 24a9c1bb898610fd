#pragma once

// The action host's methods as the end-to-end tests call them, answering parsed JSON.

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/running_app.hpp"

namespace settings::testing {

inline constexpr std::uint8_t kEffect = 1;
inline constexpr std::uint8_t kNavigation = 2;

inline nlohmann::json start_operation(RunningApp& app, const std::string& name, std::uint8_t kind,
                                      const std::string& payload) {
    std::string outcome;
    app.proxy()
        .callMethod("StartOperation")
        .onInterface(RunningApp::kInterface)
        .withArguments(name, kind, payload)
        .storeResultsTo(outcome);
    return nlohmann::json::parse(outcome);
}

inline nlohmann::json invoke(RunningApp& app, const std::string& resource,
                             const std::string& action, const std::string& args) {
    std::string outcome;
    app.proxy()
        .callMethod("Invoke")
        .onInterface(RunningApp::kInterface)
        .withArguments(resource, action, args)
        .storeResultsTo(outcome);
    return nlohmann::json::parse(outcome);
}

inline nlohmann::json activate(RunningApp& app, const std::string& id, const std::string& action,
                               const std::string& value) {
    std::string outcome;
    app.proxy()
        .callMethod("Activate")
        .onInterface(RunningApp::kInterface)
        .withArguments(id, action, value)
        .storeResultsTo(outcome);
    return nlohmann::json::parse(outcome);
}

inline nlohmann::json dispatch(RunningApp& app, const std::string& action,
                               const std::string& payload) {
    std::string outcome;
    app.proxy()
        .callMethod("Dispatch")
        .onInterface(RunningApp::kInterface)
        .withArguments(action, payload)
        .storeResultsTo(outcome);
    return nlohmann::json::parse(outcome);
}

// The invocation's outcome once the program no longer reports it pending.
inline nlohmann::json settled(RunningApp& app, const std::string& invocation) {
    nlohmann::json outcome;
    for (int turn = 0; turn < 5000; ++turn) {
        outcome = nlohmann::json::parse(app.call("Poll", invocation));
        if (outcome["state"] != "pending") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return outcome;
}

// The "id" members of a list of resources or actions, in order.
inline std::vector<std::string> ids_of(const nlohmann::json& list) {
    std::vector<std::string> ids;
    for (const nlohmann::json& entry : list) ids.push_back(entry["id"]);
    return ids;
}

// The parsed snapshot; null when the host gave none.
inline nlohmann::json snapshot_of(RunningApp& app) {
    const auto text = app.snapshot();
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

// The action `id` of a resource; null when it has none.
inline const nlohmann::json* action_of(const nlohmann::json& resource, const std::string& id) {
    for (const nlohmann::json& action : resource["actions"]) {
        if (action["id"] == id) return &action;
    }
    return nullptr;
}

// The choices a resource's action `id` offers; none when it has no such action.
inline std::vector<std::string> choices_of(const nlohmann::json& resource, const std::string& id) {
    const nlohmann::json* action = action_of(resource, id);
    if (action == nullptr) return {};
    const nlohmann::json choices = (*action)["input"]["properties"]["choice"]["enum"];
    return choices.is_array() ? choices.get<std::vector<std::string>>()
                              : std::vector<std::string>{};
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A graphical package in the program's home that opens plain text, as the launcher finds it.
inline void install_text_editor(const RunningApp& app, const std::string& id,
                                const std::string& name) {
    const std::filesystem::path folder = app.home() / "data" / "mirn" / "packages" / id;
    std::filesystem::create_directories(folder / "bin");
    std::ofstream(folder / "bin" / "app") << "#!/bin/false\n";
    std::ofstream(folder / "manifest.json")
        << R"({"id": ")" << id << R"(", "kind": "app", "display_name": ")" << name
        << R"(", "entrypoint": {"gui": "bin/app"}, "mime_types": ["text/plain"]})";
}

// The outcome once it has ended: a pending one is polled until it settles.
inline nlohmann::json finished(RunningApp& app, nlohmann::json outcome) {
    if (outcome["state"] != "pending") return outcome;
    return settled(app, outcome["invocation"].get<std::string>());
}

inline nlohmann::json json_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
}

inline nlohmann::json device_document(const RunningApp& app) {
    return json_file(app.home() / "state" / "device.json");
}

inline nlohmann::json settings_document(const RunningApp& app) {
    return json_file(app.home() / "config" / "mirn" / "settings.json");
}

// Writes the window's current frame into the test artefacts folder as `name`.png; answers the
// file, or none when the program did not write it.
inline std::optional<std::filesystem::path> save_frame(RunningApp& app, const std::string& name) {
    const std::filesystem::path artifacts =
        std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    const std::filesystem::path frame = artifacts / (name + ".png");
    std::filesystem::remove(frame);
    bool saved = false;
    // A frame is what a person looks at afterwards, never what a test judges: a window too busy
    // to draw one in the call's time, or a file another run of the same test just wrote, costs
    // the picture, not the test.
    try {
        app.proxy()
            .callMethod("SaveFrame")
            .onInterface(RunningApp::kInterface)
            .withArguments(frame.string())
            .storeResultsTo(saved);
    } catch (const sdbus::Error&) {
        return std::nullopt;
    }
    if (!saved) return std::nullopt;
    return frame;
}

// The window's accessibility tree.
inline nlohmann::json accessibility(RunningApp& app) {
    std::string text;
    app.proxy()
        .callMethod("Accessibility")
        .onInterface(RunningApp::kInterface)
        .storeResultsTo(text);
    return nlohmann::json::parse(text);
}

// The first node of the tree with that id; null when none is shown.
inline nlohmann::json node_with_id(const nlohmann::json& tree, const std::string& id) {
    if (tree.is_array()) {
        for (const nlohmann::json& child : tree) {
            if (nlohmann::json found = node_with_id(child, id); !found.is_null()) return found;
        }
        return nullptr;
    }
    if (tree.value("id", nlohmann::json()) == id) return tree;
    return tree.contains("children") ? node_with_id(tree["children"], id) : nlohmann::json();
}

// The first node of `nodes` and their children that `match` accepts, depth first.
inline std::optional<nlohmann::json> find_node(
    const nlohmann::json& nodes, const std::function<bool(const nlohmann::json&)>& match) {
    for (const nlohmann::json& node : nodes) {
        if (match(node)) return node;
        if (auto found = find_node(node.value("children", nlohmann::json::array()), match)) {
            return found;
        }
    }
    return std::nullopt;
}

// The first node `match` accepts once the window shows one, within a few seconds.
inline std::optional<nlohmann::json> wait_for_node(
    RunningApp& app, const std::function<bool(const nlohmann::json&)>& match) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (auto found = find_node(accessibility(app), match)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Waits until `holds()` is true, 10 s at most; whether it became true.
template <class F>
bool becomes(F&& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The resource `id` once `ready` accepts it, polled for 10 s at most, else the last answer:
// sections whose items come from a service list what it last answered, which arrives a moment
// after start and after a change.
inline nlohmann::json resource_when(RunningApp& app, const std::string& id,
                                    const std::function<bool(const nlohmann::json&)>& ready) {
    nlohmann::json resource;
    becomes([&] {
        resource = nlohmann::json::parse(app.call("Resource", id));
        return ready(resource);
    });
    return resource;
}

// The resource `id` once it lists items.
inline nlohmann::json resource_with_items(RunningApp& app, const std::string& id) {
    return resource_when(app, id, [](const nlohmann::json& resource) {
        return resource.is_object() && !resource.value("children", nlohmann::json::array()).empty();
    });
}

// Calls `visit` on every node of `nodes` and their children, depth first.
inline void each_node(const nlohmann::json& nodes,
                      const std::function<void(const nlohmann::json&)>& visit) {
    for (const nlohmann::json& node : nodes) {
        visit(node);
        each_node(node.value("children", nlohmann::json::array()), visit);
    }
}

// The tree once the page titled `title` (its level 1 heading) shows and has settled: a page
// that reads its device after it opens fills in over a few turns. None when it never shows.
inline std::optional<nlohmann::json> settled_page(RunningApp& app, const std::string& title) {
    std::optional<nlohmann::json> last;
    int unchanged = 0;
    for (int attempt = 0; attempt < 300 && unchanged < 5; ++attempt) {
        nlohmann::json tree = accessibility(app);
        bool shown = false;
        each_node(tree, [&](const nlohmann::json& node) {
            shown = shown || (node["role"] == "heading" && node.value("level", 0) == 1 &&
                              node["label"] == title);
        });
        if (shown) {
            unchanged = last && *last == tree ? unchanged + 1 : 0;
            last = std::move(tree);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}

// Whether a node of the tree carries that label.
inline bool shows_label(const nlohmann::json& tree, const std::string& label) {
    if (tree.is_array()) {
        for (const nlohmann::json& child : tree) {
            if (shows_label(child, label)) return true;
        }
        return false;
    }
    if (tree.value("label", nlohmann::json()) == label) return true;
    return tree.contains("children") && shows_label(tree["children"], label);
}

// Whether some node of the tree carries `text` as its label or value.
inline bool tree_shows(const nlohmann::json& tree, const std::string& text) {
    if (tree.is_object()) {
        for (const char* key : {"label", "value"}) {
            if (tree.contains(key) && tree[key] == text) return true;
        }
    }
    if (tree.is_object() || tree.is_array()) {
        for (const auto& child : tree) {
            if (tree_shows(child, text)) return true;
        }
    }
    return false;
}

// Whether a text of the tree (a label, value or description) holds `words` anywhere in it.
inline bool tree_says(const nlohmann::json& tree, const std::string& words) {
    if (tree.is_object()) {
        for (const char* key : {"label", "value", "description"}) {
            if (tree.contains(key) && tree[key].is_string() &&
                tree[key].get<std::string>().find(words) != std::string::npos) {
                return true;
            }
        }
    }
    if (tree.is_object() || tree.is_array()) {
        for (const auto& child : tree) {
            if (tree_says(child, words)) return true;
        }
    }
    return false;
}

// What a test asks of the window as it is now: by-hand tests ask it after every press.
class Window {
  public:
    explicit Window(RunningApp& app) : app_(&app) {}

    nlohmann::json tree() const { return accessibility(*app_); }
    // The node with that id; null when none is shown.
    nlohmann::json node(const std::string& id) const { return node_with_id(tree(), id); }
    bool shown(const std::string& id) const { return node(id).is_object(); }
    // Whether the node with that id holds the keyboard.
    bool focused(const std::string& id) const {
        const nlohmann::json found = node(id);
        return found.is_object() && found["states"].value("focused", false);
    }
    // Whether a text of the window holds `words` anywhere in it.
    bool says(const std::string& words) const { return tree_says(tree(), words); }
    // The id of the node holding the keyboard; empty when none does.
    std::string focused_id() const {
        const auto found = find_node(tree(), [](const nlohmann::json& node) {
            return node.contains("states") && node["states"].value("focused", false);
        });
        return found ? found->value("id", std::string()) : std::string();
    }

  private:
    RunningApp* app_;
};

// Waits, a few seconds at most, until the window shows `text`; whether it did.
inline bool shows_soon(RunningApp& app, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        if (tree_shows(accessibility(app), text)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace settings::testing
