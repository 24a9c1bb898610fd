// Every control made for one item of a list says its item, on every page of the real program as
// assistive technology reads it: a device's buttons, a display's switches, an application's
// rules, an account's buttons and the way back of a removal. Nothing in a view marks its
// controls: the block of the item does, so a page that forgets cannot be built.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../support/fake_model_manager.hpp"
#include "support/device_document.hpp"
#include "support/host_calls.hpp"
#include "support/item_controls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using nlohmann::json;
using testing::each_node;
using testing::heard_as;
using testing::node_says;

// Nodes whose id is missing or not a string give an empty id, so matching and comparison never
// throw on get.
std::string id_of(const json& node) {
    return node["id"].is_string() ? node["id"].get<std::string>() : std::string();
}

// One page as the test leaves it: the section, its title, and the controls pressed (each once
// it shows) so that what an item asks for is open (a device's details, a removal's question).
struct Page {
    std::string section;
    std::string title;
    // Pressed in order, each once it shows enabled, e.g. a device's details and then its forget
    // button, so the question that kQuestions checks is open.
    std::vector<std::string> presses;
};

// An item of a page and the controls made for it, found by their ids.
struct Item {
    std::string section;
    // The text each matching control's "item" field must equal exactly, and which node_says must
    // find in what the control says.
    std::string item;
    std::string ids;  // a pattern every id of the item's controls matches
};

// A way back whose description is the question it answers.
struct Question {
    std::string section;
    std::string way_back;
    std::string question;
};

// Every page is opened in turn in one running program.
const std::vector<Page> kPages = {
    {"network", "Network", {}},
    {"bluetooth",
     "Bluetooth",
     {"settings.bluetooth.details.dev_F4_73_35_9A_10_C2",
      "settings.bluetooth.forget.dev_F4_73_35_9A_10_C2"}},
    {"devices_sync", "Devices & Sync", {}},
    {"sound", "Sound", {}},
    {"displays", "Displays", {}},
    {"mouse_keyboard", "Mouse & Keyboard", {}},
    {"keyboard_shortcuts", "Keyboard Shortcuts", {}},
    {"printers", "Printers", {"settings.printers.remove.photo_inkjet"}},
    {"appearance", "Appearance", {}},
    {"accessibility", "Accessibility", {}},
    {"notifications", "Notifications", {}},
    {"default-apps", "Apps & Files", {}},
    {"storage", "Storage", {}},
    {"power", "Power", {}},
    {"time_date", "Time & Date", {}},
    {"users", "Users", {"settings.users.remove.kim", "settings.users.identity.remove.old"}},
    {"region_formats", "Region & Formats", {}},
    {"external_accounts", "External Accounts", {"settings.accounts.remove.kim@example.com"}},
    {"agent_models", "Agent Models", {"agent-models-remove-agent_models.local.llama_guard.remove"}},
    {"permissions", "Device Privacy & Security", {}},
    {"updates", "Updates", {}},
    {"about", "About", {}},
};

// Patterns are used with regex_search, so unanchored ones match anywhere; the network one matches
// either an id ending in the connection's identifier or one ending in ".Flat 4B".
const std::vector<Item> kItems = {
    {"network", "Flat 4B", R"(c0a5e2d4-7f61-4b0e-8d3a-5e92f1b07a18$|\.Flat 4B$)"},
    {"bluetooth", "MX Keys", R"(dev_F4_73_35_9A_10_C2)"},
    {"bluetooth", "WH-1000XM4", R"(dev_AC_80_0A_11_22_33)"},
    {"bluetooth", "JBL Flip 6", R"(dev_00_1B_66_C4_52_8E)"},
    {"sound", "Rhythmbox, Lo-fi Beats", R"(^audio\.stream\.102\.)"},
    {"sound", "Firefox, Microphone", R"(^audio\.stream\.120\.)"},
    {"displays", "Built-in display", R"(^display\.output\.eDP-1\.)"},
    {"displays", "DELL U2720Q", R"(^display\.output\.DP-2\.)"},
    {"mouse_keyboard", "English (US)", R"(^input\.source\.0\.)"},
    {"mouse_keyboard", "German", R"(^input\.source\.1\.)"},
    {"printers", "Photo_Inkjet", R"(\.photo_inkjet$)"},
    {"printers", "Photo_Inkjet-57 \u2192 Photo_Inkjet", R"(\.photo_inkjet_57$)"},
    {"notifications", "Chat", R"(^notifications\.app\.org\.example\.Chat\.)"},
    {"users", "Kim Ito", R"(\.kim$)"},
    {"users", "Old laptop", R"(\.old$)"},
    {"external_accounts", "Kim at work", R"(\.kim@example\.com$)"},
    {"external_accounts", "Team calendar", R"(\.caldav-team$)"},
    {"agent_models", "Phi 3.5", R"(^agent-models-.*\.local\.phi_3_5\.)"},
    {"agent_models", "Llama Guard", R"(^agent-models-.*\.local\.llama_guard\.)"},
};

// A description must start with the question, so a longer description, like the model removal text
// after "deletes its", still passes.
const std::vector<Question> kQuestions = {
    {"bluetooth", "settings.bluetooth.keep.dev_F4_73_35_9A_10_C2",
     "Forget MX Keys? This removes its bond and keys."},
    {"agent_models", "agent-models-keep-agent_models.local.llama_guard.keep",
     "Remove Llama Guard? This deletes its"},
    {"external_accounts", "settings.accounts.remove.cancel",
     "Remove account? Kim at work will be removed from this device."},
};

class ItemControls : public ::testing::Test {
  protected:
    // Every file below is written before launch, so each page reads fixed content.
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path home = app_.home();
        ASSERT_NO_FATAL_FAILURE(
            testing::prepare_device_document(app_, [](nlohmann::ordered_json& device) {
                // Two user accounts, one an administrator and one not, with no automatic login.
                const auto account = [](const char* name, const char* full, int uid, bool admin) {
                    return json{{"name", name},     {"full_name", full},    {"uid", uid},
                                {"administrator", admin}, {"password_set", true}};
                };
                device["users"] = {{"accounts", json::array({account("dana", "Dana Reyes", 1000, true),
                                                             account("kim", "Kim Ito", 1002, false)})},
                                   {"automatic_login", nullptr}};
            }));
        // A JSON array of 32 entries, each 7, used as the public_key of both identities.
        std::string key = "[";
        for (int i = 0; i < 32; ++i) key += (i ? ",7" : "7");
        key += "]";
        // An active identity and an inactive one labelled "Old laptop"; the users page shows the
        // latter as an item whose ids end in ".old".
        testing::write_text(home / "data/mirn/identities/identities.json",
                            R"([{"id":"me","label":"Me","public_key":)" + key +
                                R"(,"threshold":1,"shares":1,"active":true,"protection":1},)"
                                R"({"id":"old","label":"Old laptop","public_key":)" + key +
                                R"(,"threshold":1,"shares":1,"active":false,"protection":1}])");
        // A mail account and a CalDAV account whose ids become the id suffixes kItems matches on
        // External Accounts.
        const json mail = {{"id", "kim@example.com"},
                           {"type_id", "email"},
                           {"display_name", "Kim at work"},
                           {"config",
                            {{"display_name", "Kim at work"},
                             {"email", "kim@example.com"},
                             {"imap_host", "imap.example.com"},
                             {"imap_port", 993},
                             {"imap_tls", true},
                             {"smtp_host", "smtp.example.com"},
                             {"smtp_port", 465},
                             {"smtp_tls", true},
                             {"username", "kim@example.com"}}}};
        const json calendar = {{"id", "caldav-team"},
                               {"type_id", "caldav"},
                               {"display_name", "Team calendar"},
                               {"config",
                                {{"display_name", "Team calendar"},
                                 {"server_url", "https://dav.example.com/cal/"},
                                 {"username", "kim"}}}};
        testing::write_text(home / "config/mirn/accounts/accounts.json",
                            json{{"accounts", json::array({mail, calendar})},
                                 {"active", json::object()}}
                                .dump());
        // One application with notification rules, and two input sources.
        const fs::path chat = home / "data/mirn/packages/org.example.Chat";
        // The entry point is a script that runs /bin/false; the manifest makes the package an app
        // named "Chat", listed by the notifications page.
        testing::write_text(chat / "bin/app", "#!/bin/false\n");
        testing::write_text(chat / "manifest.json",
                            R"({"id": "org.example.Chat", "kind": "app", "display_name": "Chat",)"
                            R"( "entrypoint": {"gui": "bin/app"}})");
        // Two stored layouts so Mouse & Keyboard shows two source items, indices 0 and 1.
        testing::write_text(home / "config/mirn/settings.json",
                            R"({"version": 1, "input": {"keyboard_layouts": ["us", "de"]}})");
        fs::create_directories(home / "system-data");
        // USER names the administrator account above; PATH comes from the fake model manager;
        // XDG_DATA_DIRS points at a directory the test creates and leaves empty.
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20),
                                {"PATH=" + models_.path_value(), "USER=dana",
                                 "XDG_DATA_DIRS=" + (home / "system-data").string()}))
            << app_.error();
    }

    // The page of `page`, opened, with its presses made, once it has settled.
    std::optional<json> open(const Page& page) {
        const json pressed =
            testing::activate(app_, "action:settings.section:" + page.section + "/open", "click", "");
        // EXPECT rather than ASSERT so one page failing to open still lets the other pages be
        // checked.
        EXPECT_EQ(pressed["state"], "completed") << page.section << pressed;
        // nullopt when the page with this title never settles; the test records that and moves on.
        if (!testing::settled_page(app_, page.title)) return std::nullopt;
        for (const std::string& id : page.presses) {
            // Waiting for enabled avoids pressing a control that shows but cannot act yet.
            const auto shown = testing::wait_for_node(app_, [&](const json& node) {
                return id_of(node) == id && node["states"]["enabled"] == true;
            });
            EXPECT_TRUE(shown.has_value()) << page.section << ": no " << id;
            // A press that never showed is already recorded, so the remaining presses still run.
            if (!shown) continue;
            const json done = testing::finished(app_, testing::activate(app_, id, "click", ""));
            EXPECT_EQ(done["state"], "completed") << id << done;
        }
        // Settled again after the presses so the returned tree includes what they opened.
        return testing::settled_page(app_, page.title);
    }

    // Declared before app_, so it is constructed before the program launches with its path and
    // destroyed after the program.
    testing::FakeModelManager models_;
    testing::RunningApp app_;
};

TEST_F(ItemControls, EveryControlInsideAnItemsBlockSaysTheItemOnEveryPage) {
    // Problems are gathered across every page and check so one run reports all of them at once.
    std::vector<std::string> problems;
    for (const Page& page : kPages) {
        const std::optional<json> tree = open(page);
        if (!tree) {
            problems.push_back(page.section + ": the page never showed");
            continue;
        }
        // Whatever block a control sits in, it says that block's item.
        for (const std::string& unsaid : testing::unsaid_items(*tree)) {
            problems.push_back(page.section + ": " + unsaid + " does not say it");
        }
        // Counts focusable controls by what they are heard as; two controls heard the same, e.g.
        // two plain "Remove" buttons, count 2 and are reported.
        std::map<std::string, int> sounds;
        each_node(*tree, [&](const json& node) {
            if (node["states"]["focusable"] == true) ++sounds[heard_as(node)];
        });
        for (const auto& [said, count] : sounds) {
            if (count > 1) {
                problems.push_back(page.section + ": " + std::to_string(count) +
                                   " controls sound the same, " + said);
            }
        }
        // The items the page is known to show: each has controls, each in the item's block,
        // each saying the item.
        for (const Item& item : kItems) {
            if (item.section != page.section) continue;
            const std::regex pattern(item.ids);
            // Zero matches after the walk means the item's controls are missing from the page.
            int found = 0;
            each_node(*tree, [&](const json& node) {
                if (node["states"]["focusable"] != true ||
                    !std::regex_search(id_of(node), pattern)) {
                    return;
                }
                ++found;
                // The control's "item" field must equal the item exactly; a missing field reads as
                // empty and fails.
                if (node.value("item", std::string()) != item.item) {
                    problems.push_back(page.section + ": " + heard_as(node) + " (" + id_of(node) +
                                       ") is not in the block of \"" + item.item + "\"");
                }
                if (!node_says(node, item.item)) {
                    problems.push_back(page.section + ": " + heard_as(node) + " (" + id_of(node) +
                                       ") does not say \"" + item.item + "\"");
                }
            });
            if (found == 0) problems.push_back(page.section + ": no control of " + item.item);
        }
        for (const Question& question : kQuestions) {
            if (question.section != page.section) continue;
            const json way_back = testing::node_with_id(*tree, question.way_back);
            // node_with_id gives null for an absent id.
            if (way_back.is_null()) {
                problems.push_back(page.section + ": no way back " + question.way_back);
            } else if (!way_back["description"].is_string() ||
                       !way_back["description"].get<std::string>().starts_with(question.question)) {
                problems.push_back(page.section + ": " + heard_as(way_back) +
                                   " is not described by its question \"" + question.question +
                                   "\"");
            }
        }
    }
    // All problems joined one per line into the single failure message.
    std::string all;
    for (const std::string& problem : problems) all += problem + "\n";
    EXPECT_TRUE(problems.empty()) << all;
}

}  // namespace
}  // namespace settings
