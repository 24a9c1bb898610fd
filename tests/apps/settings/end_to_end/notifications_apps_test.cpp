// Notifications and Apps & Files in the real program on a private bus: what the two sections
// offer, settings set through them landing in the preferences and the personal defaults, and
// the pages following them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/host_client.hpp"
#include "support/host_calls.hpp"
#include "support/running_app.hpp"
#include "support/script_calls.hpp"

namespace settings {
namespace {

using testing::ids_of;
using testing::action_of;
using testing::choices_of;

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HostClient;
using testing::RunningApp;

// Resource ids of the two sections, passed both to resource() to read what a section offers and to
// run() to act on it.
constexpr const char* kNotifications = "settings.section:notifications";
constexpr const char* kApps = "settings.section:default-apps";
// Item id of the Chat rule seeded in SetUp: the item prefix followed by the application id used as
// the per_app key.
constexpr const char* kChatItem = "settings.notification-app:org.example.Chat";
// Item id for the plain-text default; its part after the prefix, "mime:text/plain", is also the
// key the choice is stored under in the defaults file.
constexpr const char* kTextItem = "settings.default-app:mime:text/plain";

// Scans the resource's children in order and returns the first with a matching id, or nullptr when
// none matches; the pointer is only valid while `resource` lives.
const json* child_of(const json& resource, const std::string& id) {
    for (const json& child : resource["children"]) {
        if (child["id"] == id) return &child;
    }
    return nullptr;
}

class NotificationsAppsEndToEnd : public ::testing::Test {
  protected:
    // Each test must call launch() after this SetUp so the program starts from the seeded
    // settings: a Chat rule with sounds false and priority true, and a rule for another
    // application whose banners holds a string instead of a boolean, which later tests expect to
    // be neither listed nor rewritten.
    void SetUp() override {
        fs::create_directories(settings_file().parent_path());
        std::ofstream(settings_file()) << R"({
  "version": 1,
  "notifications": {"show_banners": true, "per_app": {
    "org.example.Chat": {"sounds": false, "priority": true},
    "org.broken.App": {"banners": "sometimes"}}}
})";
    }
    // A fatal assertion here returns only from this helper, so a failed launch does not stop the
    // calling test, whose next steps then fail instead.
    void launch() {
        ASSERT_TRUE(app_.launch(std::chrono::seconds(20),
                                {"XDG_DATA_DIRS=" + (app_.home() / "system-data").string()}))
            << app_.error();
    }
    // A graphical package that opens plain text.
    void install_editor(const std::string& id, const std::string& name) {
        testing::install_text_editor(app_, id, name);
    }

    fs::path settings_file() { return app_.home() / "config" / "mirn" / "settings.json"; }
    fs::path defaults_file() { return app_.home() / "config" / "mirn" / "default-apps.json"; }
    // Parsing with exceptions off yields a discarded value for a missing, empty or half-written
    // file instead of throwing, so when() can poll a file the program is still writing.
    static json read_json(const fs::path& file) {
        std::ifstream in(file);
        return json::parse(in, nullptr, false);
    }
    // Rereads the file every 5 ms for up to 5 s and returns the last reading even when `holds`
    // never became true, so the caller's assertion on it shows what was stored; `holds` must cope
    // with a discarded value.
    json when(const fs::path& file, const std::function<bool(const json&)>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        json now = read_json(file);
        while (!holds(now) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            now = read_json(file);
        }
        return now;
    }
    json resource(const char* id) { return json::parse(app_.call("Resource", id)); }
    json run(const std::string& resource, const std::string& action,
             const std::string& args = "{}") {
        // Actions go through the host client rather than the script bus, and `args` defaults to an
        // empty JSON object.
        return host_.run(resource, action, args);
    }

    RunningApp app_;
    // Declared after app_ because it is built from it; reordering these members would hand it an
    // unconstructed app.
    HostClient host_{app_};
};

TEST_F(NotificationsAppsEndToEnd, NotificationsOffersItsSettingsAndOneItemPerRule) {
    launch();
    const json section = resource(kNotifications);
    ASSERT_TRUE(section.is_object()) << section;
    EXPECT_EQ(ids_of(section["actions"]),
              (std::vector<std::string>{"open", "dnd", "banners", "previews", "sounds",
                                        "lock_screen", "badges", "focus-enabled", "focus-start",
                                        "focus-end", "focus-days"}));
    // The labels follow the seeded state: show_banners is true, so banners offers to turn them
    // off, and no do_not_disturb is stored, so dnd offers to turn it on.
    EXPECT_EQ((*action_of(section, "dnd"))["label"], "Turn on Do Not Disturb");
    EXPECT_EQ((*action_of(section, "banners"))["label"], "Turn off notification banners");
    EXPECT_EQ(choices_of(section, "focus-days"),
              (std::vector<std::string>{"Every day", "Weekdays", "Weekends"}));
    const json* chat = child_of(section, kChatItem);
    ASSERT_NE(chat, nullptr) << section;
    EXPECT_EQ((*chat)["label"], "Chat");
    EXPECT_EQ(ids_of((*chat)["actions"]),
              (std::vector<std::string>{"banners", "previews", "sounds", "badges", "priority",
                                        "priority-contacts", "mute"}));
    // The rule whose banners is not a boolean gets no item.
    EXPECT_EQ(child_of(section, "settings.notification-app:org.broken.App"), nullptr);
}

TEST_F(NotificationsAppsEndToEnd, DoNotDisturbEndsInThePreferencesAndKeepsTheRules) {
    launch();
    ASSERT_EQ(run(kNotifications, "open")["state"], "completed");
    ASSERT_TRUE(host_.shows_text("Active"));
    EXPECT_TRUE(host_.shows_text("Rules use verified Mirn, system, or Flatpak identities — never "
                                 "the name an application writes into a notification."));
    // The reply can come before the file is rewritten, so the stored value is awaited with when().
    const json set = run(kNotifications, "dnd");
    EXPECT_EQ(set["state"], "completed") << set;
    const json stored = when(settings_file(), [](const json& s) {
        return s["notifications"]["do_not_disturb"] == true;
    });
    EXPECT_EQ(stored["notifications"]["do_not_disturb"], true) << stored;
    const json& rules = stored["notifications"]["per_app"];
    EXPECT_EQ(rules["org.example.Chat"]["sounds"], false);
    EXPECT_EQ(rules["org.example.Chat"]["priority"], true);
    // Turning on Do Not Disturb rewrites the file, yet the invalid rule must survive byte for byte
    // in meaning.
    EXPECT_EQ(rules["org.broken.App"]["banners"], "sometimes") << "kept as it stands";
    EXPECT_TRUE(host_.shows_text("Silenced"));
    EXPECT_TRUE(host_.save_frame("settings-window-notifications"));
}

TEST_F(NotificationsAppsEndToEnd, TheLastOfManyApplicationsIsListedAndPressedLikeTheFirst) {
    // Ids run from Editor10 to Editor49 (10 + 39), all two digits, so their text order matches
    // their numeric order and Editor49 is the last row.
    for (int i = 0; i < 40; ++i) install_editor("org.example.Editor" + std::to_string(10 + i),
                                                "Editor " + std::to_string(10 + i));
    launch();
    ASSERT_EQ(run(kNotifications, "open")["state"], "completed");
    ASSERT_TRUE(host_.shows_text("Rules use verified Mirn, system, or Flatpak identities — never "
                                 "the name an application writes into a notification."));
    const std::string last = "notifications.app.org.example.Editor49.sounds";
    // Named by its row rather than by its key.
    EXPECT_EQ(host_.label_of(last), "Play sounds") << "far below the window, still in the tree";
    const json pressed = host_.activate(last);
    EXPECT_EQ(pressed["state"], "completed") << pressed;
    // contains() is checked before indexing so the comparison never reads a path that is absent.
    const json::json_pointer sounds("/notifications/per_app/org.example.Editor49/sounds");
    const json stored = when(settings_file(), [&](const json& s) {
        return s.contains(sounds) && s[sounds] == false;
    });
    ASSERT_TRUE(stored.contains(sounds)) << stored;
    EXPECT_EQ(stored[sounds], false);
    // Editor10 gets an entry although only Editor49 was pressed; its sounds must stay absent or
    // null, which means it follows the global choice.
    EXPECT_TRUE(stored.contains(json::json_pointer("/notifications/per_app/org.example.Editor10")));
    const json::json_pointer untouched("/notifications/per_app/org.example.Editor10/sounds");
    EXPECT_TRUE(!stored.contains(untouched) || stored[untouched].is_null())
        << "follows the global choice";
}

TEST_F(NotificationsAppsEndToEnd, AppsAndFilesWithNothingInstalledOffersOnlyOpen) {
    launch();
    const json section = resource(kApps);
    ASSERT_TRUE(section.is_object()) << section;
    // With no editors installed there is no item to choose a handler for, so open is the only
    // action and children is empty.
    EXPECT_EQ(ids_of(section["actions"]), std::vector<std::string>{"open"});
    EXPECT_TRUE(section["children"].empty()) << section;
    ASSERT_EQ(run(kApps, "open")["state"], "completed");
    EXPECT_TRUE(host_.shows_text(
        "No installed application currently declares a supported file or link type. Defaults "
        "appear here as apps are installed."));
}

TEST_F(NotificationsAppsEndToEnd, AChoiceThroughSetHandlerBecomesThePersonalDefault) {
    install_editor("org.example.Write", "Write");
    install_editor("org.example.Jot", "Jot");
    launch();
    const json section = resource(kApps);
    const json* item = child_of(section, kTextItem);
    ASSERT_NE(item, nullptr) << section;
    EXPECT_EQ((*item)["label"], "text/plain");
    const std::vector<std::string> offered = choices_of(*item, "set-handler");
    // Choices read "Name — id" and come sorted by name, so Jot precedes Write despite being
    // installed second.
    EXPECT_EQ(offered, (std::vector<std::string>{"Jot — org.example.Jot",
                                                  "Write — org.example.Write"}));

    ASSERT_EQ(run(kApps, "open")["state"], "completed");
    ASSERT_TRUE(host_.shows_text("text/plain"));
    // The choice must equal one of the offered strings exactly, dash included.
    const json set = run(kTextItem, "set-handler", R"({"choice":"Write — org.example.Write"})");
    EXPECT_EQ(set["state"], "completed") << set;
    const json stored = when(defaults_file(), [](const json& d) {
        // is_object() is tested first because the defaults file may not exist yet, in which case
        // read_json gives a discarded value.
        return d.is_object() && d["defaults"]["mime:text/plain"] == "org.example.Write";
    });
    EXPECT_EQ(stored["defaults"]["mime:text/plain"], "org.example.Write") << stored;
    EXPECT_TRUE(host_.save_frame("settings-window-apps-files"));

    // A new page shows the stored choice.
    ASSERT_EQ(run(kNotifications, "open")["state"], "completed");
    ASSERT_EQ(run(kApps, "open")["state"], "completed");
    // The list is named by its row; the choice it shows is its value.
    const auto shown_choice = [this] {
        std::string found;
        const std::function<void(const json&)> visit = [&](const json& nodes) {
            for (const json& node : nodes) {
                if (node["id"] == "personal-default.mime:text/plain" &&
                    node["value"].is_string()) {
                    found = node["value"];
                }
                visit(node.value("children", json::array()));
            }
        };
        visit(host_.accessibility());
        return found;
    };
    // Polls every 5 ms for up to 5 s, since the rebuilt page may fill its list after open
    // completes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown_choice() != "Write — org.example.Write" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(shown_choice(), "Write — org.example.Write");
    EXPECT_EQ(host_.label_of("personal-default.mime:text/plain"), "text/plain");
}

// A script sets an application's notification rule and a personal default, one busctl call
// each, with neither page open: each is stored before it is answered completed, a value no choice
// names and an application the page does not list are refused with the classifier's text, and
// the pages opened later show what was stored.
TEST_F(NotificationsAppsEndToEnd, RulesAndDefaultsSetFromAScriptAreStoredBeforeTheyAreAnswered) {
    install_editor("org.example.Write", "Write");
    install_editor("org.example.Jot", "Jot");
    launch();
    // Sends one SetSetting action whose value is tagged by type, as in {"Bool": false} or {"Text":
    // "..."}.
    const auto set = [&](const std::string& key, const json& value) {
        const json action = {{"SetSetting", {{"key", key}, {"value", value}}}};
        return testing::script_call(app_, "Dispatch", "ss", {"settings.action", action.dump()});
    };
    // Calls an item's action through the script bus, with the same arguments run() takes.
    const auto invoke = [&](const std::string& item, const std::string& action,
                            const json& args) {
        return testing::script_call(app_, "Invoke", "sss", {item, action, args.dump()});
    };
    // A refused key's message is this prefix with the key appended, checked exactly below.
    const std::string refused = "settings target is stale, unknown, or has an invalid value: ";

    json done = set("notifications.app.org.example.Chat.banners", {{"Bool", false}});
    EXPECT_EQ(done["state"], "completed") << done;
    // The file is read at once, without when(): a completed reply must mean the value is already
    // stored.
    json stored = read_json(settings_file());
    EXPECT_EQ(stored["notifications"]["per_app"]["org.example.Chat"]["banners"], false) << stored;
    EXPECT_EQ(stored["notifications"]["per_app"]["org.example.Chat"]["priority"], true)
        << "the members the change did not touch are kept";
    // A mute choice is stored as an integer muted_until, not as the choice's text.
    done = invoke(kChatItem, "mute", {{"choice", "For 8 hours"}});
    EXPECT_EQ(done["state"], "completed") << done;
    stored = read_json(settings_file());
    EXPECT_TRUE(stored["notifications"]["per_app"]["org.example.Chat"]["muted_until"]
                    .is_number_integer())
        << stored;
    done = invoke(kTextItem, "set-handler", {{"choice", "Write — org.example.Write"}});
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(read_json(defaults_file())["defaults"]["mime:text/plain"], "org.example.Write");

    struct Refusal {
        std::string key;
        json value;
    };
    // Refused in turn: a mute choice no option names, an application not listed, a handler that is
    // not installed, and a type no installed editor declares.
    const Refusal refusals[] = {
        {"notifications.app.org.example.Chat.mute", {{"Text", "For a week"}}},
        {"notifications.app.org.example.Nowhere.sounds", {{"Bool", false}}},
        {"default_apps.mime.text/plain", {{"Text", "Mail — org.example.Mail"}}},
        {"default_apps.mime.image/png", {{"Text", "Write — org.example.Write"}}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.key);
        done = set(r.key, r.value);
        EXPECT_EQ(done["state"], "failed") << done;
        EXPECT_EQ(done["message"], refused + r.key) << done;
    }
    stored = read_json(settings_file());
    // The refused unlisted application must not gain an empty entry in per_app.
    EXPECT_FALSE(stored["notifications"]["per_app"].contains("org.example.Nowhere")) << stored;
    // Only the plain-text default set earlier remains; none of the refusals added one.
    EXPECT_EQ(read_json(defaults_file())["defaults"].size(), 1U);

    ASSERT_EQ(run(kNotifications, "open")["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] {
        const json mute = testing::node_with_id(host_.accessibility(),
                                                "notifications.app.org.example.Chat.mute");
        return mute.is_object() &&
               (mute["value"] == "For 8 hours" || mute["description"] == "For 8 hours");
    }));
    const json page = host_.accessibility();
    const json banners = testing::node_with_id(page, "notifications.app.org.example.Chat.banners");
    // The banners switch reflects the false value stored by the first script call.
    EXPECT_EQ(banners["states"]["checked"], false) << banners;
    ASSERT_EQ(run(kApps, "open")["state"], "completed");
    EXPECT_TRUE(testing::becomes([&] {
        const json list =
            testing::node_with_id(host_.accessibility(), "personal-default.mime:text/plain");
        return list.is_object() && list["value"] == "Write — org.example.Write";
    }));
}

}  // namespace
}  // namespace settings
