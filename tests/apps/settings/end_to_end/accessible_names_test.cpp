// Every page of the real program, as assistive technology and automation read it: each control
// a person can press has a human name and an id of its own, no two controls a person reaches
// sound the same, and the page and card titles are headings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <functional>
#include <utility>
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

// A name that is an example of what to type rather than what the field is: an address, a
// web address, a sample value.
bool reads_as_example(const std::string& name) {
    return name.find("://") != std::string::npos || name.find('@') != std::string::npos ||
           name.find("example") != std::string::npos || name.starts_with("e.g.");
}

// The page's problems: pressable nodes without a human name, without an id, with a widget's
// default id or with an id another pressable node has too; controls a person reaches that
// sound the same as another (name and description), and fields named by their example.
std::vector<std::string> problems_of(const std::string& page, const json& tree) {
    std::vector<std::string> problems;
    std::map<std::string, int> ids;
    std::map<std::string, int> heard;
    each_node(tree, [&](const json& node) {
        if (node["states"]["focusable"] == true) {
            const std::string description =
                node["description"].is_string() ? node["description"].get<std::string>() : "";
            // What a reader says of it: its name, its role and its description.
            ++heard[node["role"].get<std::string>() + " \"" + node["label"].get<std::string>() +
                    "\" described by \"" + description + "\""];
        }
        if (node["role"] == "text_input" && reads_as_example(node["label"])) {
            problems.push_back(page + ": the field \"" + node["label"].get<std::string>() +
                               "\" is named by its example");
        }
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
    for (const auto& [said, count] : heard) {
        if (count > 1) {
            problems.push_back(page + ": " + std::to_string(count) + " controls sound the same, " +
                               said);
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
    // Two hosted providers, whose blocks hold the same fields and buttons.
    for (const char* action : {"add-anthropic", "add-openai-compatible"}) {
        const json added = testing::finished(
            app, testing::invoke(app, "settings.section:agent_models", action, "{}"));
        ASSERT_EQ(added["state"], "completed") << action << added;
    }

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

// The nodes of the tree `match` accepts, depth first.
std::vector<json> nodes_where(const json& tree, const std::function<bool(const json&)>& match) {
    std::vector<json> out;
    each_node(tree, [&](const json& node) {
        if (match(node)) out.push_back(node);
    });
    return out;
}

// The page of `section` once `ready` (a node of it) shows; null when it never does.
json open_page(testing::RunningApp& app, const std::string& section,
               const std::function<bool(const json&)>& ready) {
    const json pressed = testing::activate(app, "action:settings.section:" + section + "/open",
                                           "click", "");
    EXPECT_EQ(pressed["state"], "completed") << section << pressed;
    if (!testing::wait_for_node(app, ready)) return json();
    return testing::accessibility(app);
}

bool has_id(const json& node, const std::string& id) {
    return node["id"].is_string() && node["id"] == id;
}

TEST(AccessibleNames, ControlsAreNamedByTheirLabelAndDescribedByWhatTellsThemApart) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();

    // Sound: a drop-down's prompt is not read after its value, and an application's volume and
    // mute are described by the application.
    const json sound = open_page(app, "sound", [](const json& node) {
        return node["id"].is_string() &&
               node["id"].get<std::string>().ends_with(".sl") && node["role"] == "slider";
    });
    ASSERT_FALSE(sound.is_null());
    const std::vector<json> combos =
        nodes_where(sound, [](const json& node) { return node["role"] == "combo_box"; });
    ASSERT_FALSE(combos.empty());
    for (const json& combo : combos) {
        if (combo["value"].is_string()) {
            EXPECT_NE(combo["description"], combo["value"]) << combo;
        }
    }
    for (const char* suffix : {".sl", ".tg"}) {
        const std::vector<json> owned = nodes_where(sound, [&](const json& node) {
            return node["id"].is_string() && node["id"].get<std::string>().ends_with(suffix);
        });
        ASSERT_EQ(owned.size(), 3u) << suffix;  // two playing, one recording
        std::set<std::string> told;
        for (const json& control : owned) {
            EXPECT_TRUE(control["description"].is_string()) << control;
            EXPECT_NE(control["description"], control["label"]) << control;
            told.insert(control["description"].dump());
        }
        EXPECT_EQ(told.size(), owned.size()) << suffix;
    }

    // Network: the connected network's button names its network as the others do; a field's
    // name is its label and the hint after it describes it.
    const json network = open_page(app, "network", [](const json& node) {
        return has_id(node, "network.hotspot.password");
    });
    ASSERT_FALSE(network.is_null());
    const std::vector<json> connected = nodes_where(network, [](const json& node) {
        return node["role"] == "button" && node["label"] == "Connected";
    });
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_TRUE(connected[0]["description"].is_string() &&
                testing::shows_label(network, connected[0]["description"].get<std::string>()))
        << connected[0];
    const json password = testing::node_with_id(network, "network.hotspot.password");
    EXPECT_EQ(password["label"], "Password");
    EXPECT_EQ(password["description"], "at least 8 characters");
    const json address = testing::node_with_id(network, "network.ipv4.address");
    if (!address.is_null()) {
        EXPECT_EQ(address["label"], "Address/prefix");
        EXPECT_EQ(address["description"], "e.g. 192.0.2.10/24");
    }

    // A saved network's switch says what it switches, for which network.
    const json autoconnect =
        nodes_where(network, [](const json& node) {
            return node["role"] == "toggle" && node["id"].is_string() &&
                   node["id"].get<std::string>().starts_with("network.profile.autoconnect.");
        }).at(0);
    EXPECT_EQ(autoconnect["label"], "Connect automatically");
    EXPECT_TRUE(autoconnect["description"].is_string() &&
                testing::shows_label(network, autoconnect["description"].get<std::string>()))
        << autoconnect;

    // Agent Models: a provider's endpoint field is named by what it takes and described by its
    // example, after the provider.
    const json added = testing::finished(
        app, testing::invoke(app, "settings.section:agent_models", "add-openai-compatible", "{}"));
    ASSERT_EQ(added["state"], "completed") << added;
    const json models = open_page(app, "agent_models", [](const json& node) {
        return node["id"].is_string() &&
               node["id"].get<std::string>().starts_with("agent-models-url-");
    });
    ASSERT_FALSE(models.is_null());
    const json endpoint = nodes_where(models, [](const json& node) {
                              return node["id"].is_string() &&
                                     node["id"].get<std::string>().starts_with("agent-models-url-");
                          }).at(0);
    EXPECT_EQ(endpoint["label"], "HTTPS API endpoint");
    EXPECT_TRUE(endpoint["description"].is_string() &&
                endpoint["description"].get<std::string>().ends_with("https://api.example.com/v1"))
        << endpoint;

    // Appearance: each drop-down holds the value in force from the start.
    const json appearance = open_page(app, "appearance", [](const json& node) {
        return has_id(node, "appearance.theme");
    });
    ASSERT_FALSE(appearance.is_null());
    for (const char* id : {"appearance.theme", "appearance.ui_scale", "appearance.text_size"}) {
        const json combo = testing::node_with_id(appearance, id);
        EXPECT_TRUE(combo["value"].is_string() && !combo["value"].get<std::string>().empty())
            << combo;
    }
}

TEST(AccessibleNames, TheSearchFieldTellsHowManySectionsItFound) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    // Types `text` in the field and waits until its description is `described` (the sidebar and
    // the field follow the text at the window's next turn); the field and the rows then shown.
    const auto typed = [&](const std::string& text, const std::function<bool(const json&)>& described) {
        const json set = testing::activate(app, "settings.search", "set-value", text);
        EXPECT_EQ(set["state"], "completed") << set;
        json field;
        std::size_t rows = 0;
        testing::becomes([&] {
            const json tree = testing::accessibility(app);
            field = testing::node_with_id(tree, "settings.search");
            rows = nodes_where(tree, [](const json& node) {
                       return node["role"] == "list_item" && node["id"].is_string();
                   }).size();
            return field["value"] == text && described(field["description"]);
        });
        return std::pair{field["description"], rows};
    };
    // No search, no count: the field is described by nothing.
    const auto cleared = [&] {
        const auto [description, rows] = typed("", [](const json& d) { return d.is_null(); });
        EXPECT_TRUE(description.is_null()) << description;
        EXPECT_EQ(rows, 22u);
    };
    // Each search from a cleared field, so that the count read is this search's.
    const auto counted = [&](const std::string& text) {
        cleared();
        const auto [description, rows] = typed(text, [](const json& d) { return d.is_string(); });
        const std::string expected = rows == 0   ? "No settings match \u201c" + text + "\u201d"
                                     : rows == 1 ? "1 result"
                                                 : std::to_string(rows) + " results";
        EXPECT_EQ(description, json(expected)) << text;
        return rows;
    };
    EXPECT_EQ(counted("bluetooth"), 1u);
    EXPECT_GT(counted("sound"), 1u);
    EXPECT_EQ(counted("qqqq"), 0u);
    cleared();
}

TEST(AccessibleNames, AnOpenLongListPlacesEachOptionOnItsRow) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    const json page = open_page(app, "time_date", [](const json& node) {
        return has_id(node, "time.timezone") && node["states"]["enabled"] == true;
    });
    ASSERT_FALSE(page.is_null());
    const json opened = testing::activate(app, "time.timezone", "expand", "");
    ASSERT_EQ(opened["state"], "completed") << opened;
    json list;
    ASSERT_TRUE(testing::becomes([&] {
        const json combo = testing::node_with_id(testing::accessibility(app), "time.timezone");
        if (combo.is_null() || combo["children"].empty()) return false;
        list = combo["children"][0];
        return list["bounds"][3].get<double>() > list["bounds"][1].get<double>();
    }));
    ASSERT_GT(list["children"].size(), 100u);
    int inside = 0;
    for (const json& option : list["children"]) {
        const double top = option["bounds"][1];
        const double bottom = option["bounds"][3];
        EXPECT_DOUBLE_EQ(bottom - top, 28.0) << option;
        if (top >= list["bounds"][1].get<double>() && bottom <= list["bounds"][3].get<double>()) {
            ++inside;
        }
    }
    // The rows drawn, each where it is drawn: no more than fit in the list's box.
    EXPECT_GT(inside, 0);
    EXPECT_LE(inside, 12);
}

}  // namespace
}  // namespace settings
