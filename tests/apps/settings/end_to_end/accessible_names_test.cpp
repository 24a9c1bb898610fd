// Every page of the real program, as assistive technology and automation read it: each control
// a person can press has a human name and an id of its own, and the page and card titles are
// headings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/host_calls.hpp"
#include "support/host_client.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;

using testing::each_node;

bool pressable(const json& node) {
    for (const json& action : node["actions"]) {
        const std::string name = action.get<std::string>();
        if (name == "click" || name == "set-value" || name == "increment" || name == "expand" ||
            name == "collapse") {
            return true;
        }
    }
    return false;
}

// An internal key: one dotted word, such as "settings.power.auto_suspend".
bool reads_as_key(const std::string& name) {
    const auto dot = name.find('.');
    return name.find(' ') == std::string::npos && dot != std::string::npos && dot > 0 &&
           dot + 1 < name.size();
}

bool is_default_id(const std::string& id) {
    return id == "toggle" || id == "dropdown" || id == "slider" || id == "text_input";
}

// The page's problems: pressable nodes without a human name, without an id, with a widget's
// default id or with an id another pressable node has too.
std::vector<std::string> problems_of(const std::string& page, const json& tree) {
    std::vector<std::string> problems;
    std::map<std::string, int> ids;
    each_node(tree, [&](const json& node) {
        if (!pressable(node)) return;
        const std::string label = node["label"].get<std::string>();
        const std::string id = node["id"].is_string() ? node["id"].get<std::string>() : "";
        const std::string where = page + ": " + node["role"].get<std::string>() + " \"" + label +
                                  "\" (" + id + ")";
        if (label.empty() || reads_as_key(label) || label == id) {
            problems.push_back(where + " has no human name");
        }
        if (id.empty() || is_default_id(id)) problems.push_back(where + " has no id of its own");
        ++ids[id];
    });
    for (const auto& [id, count] : ids) {
        if (count > 1 && !id.empty()) {
            problems.push_back(page + ": " + std::to_string(count) + " controls share \"" + id +
                               "\"");
        }
    }
    return problems;
}

TEST(AccessibleNames, EveryPageNamesItsControlsAndGivesEachAnIdOfItsOwn) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    std::vector<std::pair<std::string, std::string>> rows;  // title, id
    each_node(testing::accessibility(app), [&](const json& node) {
        if (node["role"] == "list_item" && node["id"].is_string()) {
            rows.emplace_back(node["label"].get<std::string>(), node["id"].get<std::string>());
        }
    });
    ASSERT_EQ(rows.size(), 22u);

    std::vector<std::string> problems;
    std::set<std::string> card_titles;
    for (const auto& [title, id] : rows) {
        const json pressed = testing::activate(app, id, "click", "");
        ASSERT_EQ(pressed["state"], "completed") << title << pressed;
        const std::optional<json> tree = testing::settled_page(app, title);
        if (!tree) {
            problems.push_back(title + ": no level 1 heading names the page");
            continue;
        }
        for (std::string& problem : problems_of(title, *tree)) problems.push_back(problem);
        each_node(*tree, [&](const json& node) {
            if (node["role"] == "heading" && node.value("level", 0) == 2) {
                card_titles.insert(node["label"].get<std::string>());
            }
        });
    }
    std::string all;
    for (const std::string& problem : problems) all += problem + "\n";
    EXPECT_TRUE(problems.empty()) << all;
    for (const char* title : {"Clock", "Output", "Login accounts", "Continuity privacy"}) {
        EXPECT_TRUE(card_titles.contains(title)) << title << " is not a card heading";
    }
}

}  // namespace
}  // namespace settings
