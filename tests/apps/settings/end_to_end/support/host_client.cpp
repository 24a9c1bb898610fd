#include "support/host_client.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <thread>

#include "support/host_calls.hpp"

namespace settings::testing {
namespace {

using nlohmann::json;

std::string text_of(const json& node, const char* key) {
    return node.contains(key) && node[key].is_string() ? node[key].get<std::string>()
                                                      : std::string();
}

template <class Match>
json find_node(const json& tree, const Match& match) {
    if (tree.is_array()) {
        for (const json& child : tree) {
            if (json found = find_node(child, match); !found.is_null()) return found;
        }
        return json();
    }
    if (match(tree)) return tree;
    return tree.contains("children") ? find_node(tree["children"], match) : json();
}

}  // namespace

json HostClient::start(const std::string& resource, const std::string& action,
                       const std::string& args) {
    return invoke(app_, resource, action, args);
}

json HostClient::run(const std::string& resource, const std::string& action,
                     const std::string& args) {
    return finished(start(resource, action, args));
}

json HostClient::activate(const std::string& id) {
    return finished(testing::activate(app_, id, "click", ""));
}

json HostClient::finished(json outcome) {
    if (outcome["state"] != "pending") return outcome;
    return settled(app_, outcome["invocation"].get<std::string>());
}

json HostClient::accessibility() {
    std::string text;
    app_.proxy().callMethod("Accessibility").onInterface(RunningApp::kInterface).storeResultsTo(text);
    return json::parse(text);
}

bool HostClient::shows_text(const std::string& text, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto labelled = [&](const json& node) { return text_of(node, "label") == text; };
    while (true) {
        if (!find_node(accessibility(), labelled).is_null()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string HostClient::label_of(const std::string& id) {
    const json node =
        find_node(accessibility(), [&](const json& n) { return text_of(n, "id") == id; });
    return text_of(node, "label");
}

bool HostClient::save_frame(const std::string& name) {
    return testing::save_frame(app_, name).has_value();
}

}  // namespace settings::testing
