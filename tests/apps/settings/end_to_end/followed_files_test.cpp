// Every page that shows a file follows it while it is open, on the real program: another program
// writes the file (a whole new file moved into place, as a careful program saves) and the open
// page shows what it stored, without a press, a section change or a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::RunningApp;

fs::path config_file(const RunningApp& app, const std::string& name) {
    return app.home() / "config" / "mirn" / name;
}

// Saves `text` at `file` as another program does: a new file renamed over the old one.
void save_as_another_program(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    const fs::path written = file.string() + ".other";
    std::ofstream(written) << text;
    fs::rename(written, file);
}

// Another program's change of the preferences document, its other members kept. A section is
// written whole, with every member its record requires: a section missing one is refused.
void change_settings(const RunningApp& app, const std::function<void(json&)>& change) {
    const fs::path file = config_file(app, "settings.json");
    json document = json::object();
    if (fs::exists(file)) document = testing::json_file(file);
    change(document);
    save_as_another_program(file, document.dump(2));
}

// What the control with that id shows: its value, else whether it is on.
json shown_by(const json& tree, const std::string& id) {
    const json node = testing::node_with_id(tree, id);
    if (!node.is_object()) return nullptr;
    if (node.contains("value") && !node["value"].is_null()) return node["value"];
    return node["states"].value("checked", json());
}

// Whether the control with that id shows `value`.
std::function<bool(const json&)> control_shows(std::string id, json value) {
    return [id = std::move(id), value = std::move(value)](const json& tree) {
        return shown_by(tree, id) == value;
    };
}

// Whether a text of the page says `words`.
std::function<bool(const json&)> page_says(std::string words) {
    return [words = std::move(words)](const json& tree) { return testing::tree_says(tree, words); };
}

// The identity index, none of its identities active, as another program writes it.
void write_identities(const RunningApp& app,
                      const std::vector<std::pair<std::string, std::string>>& identities) {
    json index = json::array();
    for (const auto& [id, label] : identities) {
        json key = json::array();
        for (int i = 0; i < 32; ++i) key.push_back(static_cast<int>(index.size()) + i + 1);
        index.push_back({{"id", id},
                         {"label", label},
                         {"public_key", key},
                         {"threshold", 0},
                         {"shares", 0},
                         {"active", false},
                         {"protection", 1}});
    }
    save_as_another_program(app.home() / "data" / "mirn" / "identities" / "identities.json",
                            index.dump());
}

// The page once it has stopped changing: what it shows of what was stored before.
json settled_tree(RunningApp& app) {
    json last;
    int unchanged = 0;
    for (int attempt = 0; attempt < 300 && unchanged < 5; ++attempt) {
        json tree = testing::accessibility(app);
        unchanged = tree == last ? unchanged + 1 : 0;
        last = std::move(tree);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}

struct FollowedPage {
    const char* name;
    const char* section;
    // The page shows what the other program wrote: not before, and soon after.
    std::function<bool(const json&)> shows_written;
    std::function<void(const RunningApp&)> write;
};

std::function<void(const RunningApp&)> settings_change(std::function<void(json&)> change) {
    return [change = std::move(change)](const RunningApp& app) { change_settings(app, change); };
}

const std::vector<FollowedPage>& followed_pages() {
    static const std::vector<FollowedPage> pages = {
        {"Apps & Files, the personal default application", "settings.section:default-apps",
         control_shows("personal-default.mime:text/plain", "Write — org.example.Write"),
         [](const RunningApp& app) {
             save_as_another_program(
                 config_file(app, "default-apps.json"),
                 R"({"version": 1, "defaults": {"mime:text/plain": "org.example.Write"}})");
         }},
        {"Devices & Sync, the continuity switch", "settings.section:devices_sync",
         control_shows("device_mesh.continuity.enabled", true),
         settings_change([](json& d) { d["continuity"]["enabled"] = true; })},
        {"Sound, mono output", "settings.section:sound", control_shows("audio.mono", true),
         settings_change([](json& d) {
             d["audio"].update({{"event_sounds", true},
                                {"chat_join", true},
                                {"chat_leave", true},
                                {"mono_output", true}});
         })},
        {"Displays, Night Light", "settings.section:displays",
         control_shows("display.night_light", true), settings_change([](json& d) {
             d["display"].update({{"auto_brightness", false}, {"night_light", true}});
         })},
        {"Mouse & Keyboard, tap to click", "settings.section:mouse_keyboard",
         control_shows("input.tap_click", false),
         settings_change([](json& d) { d["input"]["tap_to_click"] = false; })},
        {"Mouse & Keyboard, spell checking", "settings.section:mouse_keyboard",
         control_shows("text.check_spelling", false),
         settings_change([](json& d) { d["text_assistance"]["check_spelling"] = false; })},
        {"Keyboard Shortcuts, a binding", "settings.section:keyboard_shortcuts",
         control_shows("shortcuts.quick_settings", "Super+Q"),
         settings_change([](json& d) { d["shortcuts"]["quick_settings"] = "Super+Q"; })},
        {"Keyboard Shortcuts, vim navigation", "settings.section:keyboard_shortcuts",
         control_shows("shortcuts.vim_mode", true),
         settings_change([](json& d) { d["desktop_controls"]["vim_mode"] = true; })},
        {"Appearance, the theme", "settings.section:appearance",
         control_shows("appearance.theme", "Nord"), settings_change([](json& d) {
             d["appearance"].update({{"theme", "Nord"},
                                     {"high_contrast", false},
                                     {"reduce_motion", false},
                                     {"text_scale", 1.0},
                                     {"ui_scale", 1.0}});
         })},
        {"Accessibility, sticky keys", "settings.section:accessibility",
         control_shows("a11y.sticky_keys", true),
         settings_change([](json& d) { d["accessibility"]["sticky_keys"] = true; })},
        {"Notifications, Do Not Disturb", "settings.section:notifications",
         control_shows("notifications.dnd", true),
         settings_change([](json& d) { d["notifications"]["do_not_disturb"] = true; })},
        {"Power, the suspend delay", "settings.section:power",
         control_shows("power.suspend", "45 minutes"), settings_change([](json& d) {
             d["power"].update(
                 {{"auto_suspend", true}, {"blank_minutes", 10}, {"suspend_minutes", 45}});
         })},
        {"Power, the lock delay", "settings.section:power",
         control_shows("power.lock", "30 minutes"), settings_change([](json& d) {
             d["power"].update(
                 {{"auto_suspend", true}, {"blank_minutes", 10}, {"lock_minutes", 30}});
         })},
        {"Time & Date, the clock format", "settings.section:time_date",
         control_shows("time.h24", false),
         settings_change([](json& d) { d["locale"]["time_format"] = "H12"; })},
        {"About, the identity index", "settings.section:about", page_says("1 identity is"),
         [](const RunningApp& app) {
             write_identities(app, {{"legacy", "Legacy key"}});
         }},
        {"Users, the identity index", "settings.section:users", page_says("Work key"),
         [](const RunningApp& app) {
             write_identities(app, {{"legacy", "Legacy key"}, {"work", "Work key"}});
         }},
        {"Region & Formats, the currency", "settings.section:region_formats",
         control_shows("region.currency", "EUR"),
         settings_change([](json& d) { d["locale"]["currency"] = "EUR"; })},
        {"Updates, the last check", "settings.section:updates", page_says("Yesterday at noon"),
         settings_change([](json& d) {
             d["updates"].update(
                 {{"auto", true}, {"channel", "Stable"}, {"last_checked", "Yesterday at noon"}});
         })},
    };
    return pages;
}

TEST(FollowedFilesEndToEnd, AnOpenPageShowsWhatAnotherProgramStored) {
    RunningApp app;
    testing::install_text_editor(app, "org.example.Jot", "Jot");
    testing::install_text_editor(app, "org.example.Write", "Write");
    ASSERT_TRUE(app.launch(std::chrono::seconds(20),
                           {"XDG_DATA_DIRS=" + (app.home() / "system-data").string()}))
        << app.error();
    for (const FollowedPage& page : followed_pages()) {
        SCOPED_TRACE(page.name);
        ASSERT_EQ(testing::finished(app, testing::invoke(app, page.section, "open", "{}"))["state"],
                  "completed");
        // The page has settled on what was stored before.
        ASSERT_FALSE(page.shows_written(settled_tree(app)));

        page.write(app);
        json tree;
        EXPECT_TRUE(testing::becomes([&] {
            tree = testing::accessibility(app);
            return page.shows_written(tree);
        })) << tree.dump();
    }
}

}  // namespace
}  // namespace settings
