// Reading, merging and saving the preferences document.
#include "preferences/preferences.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "log/capture.hpp"
#include "preferences/continuity_privacy.hpp"
#include "preferences/locale_change.hpp"
#include "settings_store/hardware/shortcut_config.hpp"
#include "settings_store/settings_document.hpp"
#include "shared/program_rounds.hpp"

namespace settings {
namespace {

namespace fs = std::filesystem;
using mirn::json::Value;
using mirn::settings_store::hardware::bind_stored_shortcut;
using mirn::settings_store::hardware::KeyChord;
using mirn::settings_store::hardware::ShortcutConfig;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The lock file that saves take beside the document.
bool is_lock(const fs::path& path) { return path.extension() == ".lock"; }

const fs::path kFixtures = fs::path(MIRN_TEST_FIXTURES) / "apps/settings/lib";

// The top-level member names of a document, in order.
std::vector<std::string> member_names(std::string_view text, std::string_view inside = {}) {
    auto doc = mirn::json::read<Value>(text);
    EXPECT_TRUE(doc.has_value()) << text;
    if (!doc) return {};
    const Value* object = inside.empty() ? &*doc : doc->find(inside);
    std::vector<std::string> names;
    if (!object || !object->as_object()) return names;
    for (const auto& [name, value] : *object->as_object()) names.push_back(name);
    return names;
}

const std::vector<std::string> kOwnedMembers = {
    "version", "audio",      "display",       "input",         "power",
    "updates", "appearance", "notifications", "accessibility",
};

TEST(ParsePreferences, DerivesScrollFlagsFromTheCombinedSetting) {
    struct Case {
        const char* input;
        bool natural;
        bool touchpad;
        bool mouse;
    };
    const Case cases[] = {
        {R"({})", false, true, false},
        {R"({"natural_scroll": true})", true, true, true},
        {R"({"natural_scroll": true, "mouse_natural_scroll": false})", true, true, false},
        {R"({"touchpad_natural_scroll": null})", false, true, false},
        {R"({"natural_scroll": false, "touchpad_natural_scroll": true})", false, true, false},
        {R"({"mouse_natural_scroll": true})", false, true, true},
        {R"({"natural_scroll": "yes", "mouse_natural_scroll": true})", false, true, false},
    };
    for (const Case& c : cases) {
        const InputPrefs input =
            parse_preferences(std::string(R"({"input": )") + c.input + "}").input;
        EXPECT_EQ(input.natural_scroll, c.natural) << c.input;
        EXPECT_EQ(input.touchpad_natural_scroll, c.touchpad) << c.input;
        EXPECT_EQ(input.mouse_natural_scroll, c.mouse) << c.input;
    }
}

TEST(ParsePreferences, NormalisesTheKeyboardSourcesTheDocumentNames) {
    struct Case {
        const char* document;
        std::string layout;
        std::vector<std::string> layouts;
    };
    const Case cases[] = {
        {R"({"version": 1, "locale": {"currency": "EUR"}})", "us", {"us"}},
        {R"({"input": {}})", "us", {"us"}},
        {R"({"input": {"layouts": 7}})", "us", {"us"}},
        {R"({"input": {"keyboard_layouts": ["de", "fr"]}})", "us", {"us", "de", "fr"}},
        {R"({"input": {"keyboard_layout": "de", "keyboard_layouts": ["de", "fr", "de"]}})",
         "de",
         {"de", "fr"}},
        {R"j({"input": {"keyboard_layout": "fr(azerty)", "keyboard_layouts": []}})j",
         "fr:azerty",
         {"fr:azerty"}},
        {R"({"input": {"keyboard_layouts": ["de"], "tap_to_click": 1}})", "us", {"us"}},
        {R"([1, 2])", "us", {"us"}},
        {"not json", "us", {"us"}},
    };
    for (const Case& c : cases) {
        const InputPrefs input = parse_preferences(c.document).input;
        EXPECT_EQ(input.keyboard_layout, c.layout) << c.document;
        EXPECT_EQ(input.keyboard_layouts, c.layouts) << c.document;
    }
}

TEST(ParsePreferences, RefusedSectionsFallBackOneByOne) {
    const Preferences prefs = parse_preferences(R"({
        "audio": {"chat_join": true},
        "display": {"auto_brightness": true, "night_light": false, "scale": 1.5},
        "power": {"auto_suspend": false},
        "updates": {"auto": false, "channel": "Beta", "last_checked": "Today"},
        "notifications": {"per_app": {"a": {"banners": 1}}},
        "accessibility": {"cursor_size": 36}
    })");
    EXPECT_EQ(prefs.audio, AudioPrefs{});
    EXPECT_EQ(prefs.display.scale, 1.5);
    EXPECT_EQ(prefs.power, PowerPrefs{});
    EXPECT_EQ(prefs.updates.channel, "Beta");
    // An unreadable rule is kept aside on its own; the section stays.
    EXPECT_TRUE(prefs.notifications.per_app.empty());
    EXPECT_EQ(prefs.notifications.unreadable_rules.size(), 1U);
    EXPECT_EQ(prefs.accessibility.cursor_size, 36u);

    for (std::string_view text : {"", "[]", "42", "{", "{\"audio\": \"\xFF\"}"}) {
        EXPECT_EQ(parse_preferences(text), Preferences{}) << text;
    }
}

// A key repeated inside one section refuses that section, never the document: the others keep
// their values.
TEST(ParsePreferences, AKeyRepeatedInsideOneSectionCostsThatSectionAlone) {
    Preferences stored;
    stored.appearance.theme = "Light";
    stored.display.night_light = true;
    stored.power.blank_minutes = 3;
    stored.notifications.do_not_disturb = true;
    std::string text = merge_preferences_json(stored, "").value();
    const std::string rules = "\"per_app\": {}";
    ASSERT_NE(text.find(rules), std::string::npos) << text;
    text.replace(text.find(rules), rules.size(),
                 R"("per_app": {"mail": {"banners": true, "banners": false}})");

    const Preferences prefs = parse_preferences(text);
    EXPECT_EQ(prefs.appearance.theme, "Light");
    EXPECT_TRUE(prefs.display.night_light);
    EXPECT_EQ(prefs.power.blank_minutes, 3U);
    EXPECT_EQ(prefs.notifications, NotificationPrefs{});
}

TEST(MergePreferences, KeepsForeignMembersAndTheirOrder) {
    struct Case {
        const char* name;
        std::string_view existing;
        std::vector<std::string> top;
        std::vector<std::string> appearance;
    };
    const std::vector<std::string> kAppearance = {"theme", "high_contrast", "reduce_motion",
                                                  "text_scale", "ui_scale"};
    std::vector<std::string> after_foreign = {"locale", "other"};
    after_foreign.insert(after_foreign.end(), kOwnedMembers.begin(), kOwnedMembers.end());
    const Case cases[] = {
        {"new document", "", kOwnedMembers, kAppearance},
        {"blank document", " \n", kOwnedMembers, kAppearance},
        {"foreign members stay first", R"({"locale": {}, "other": 1})", after_foreign, kAppearance},
        {"owned members keep their place",
         R"({"power": 1, "x": 2, "version": 7, "appearance": "dark"})",
         {"power", "x", "version", "appearance", "audio", "display", "input", "updates",
          "notifications", "accessibility"},
         kAppearance},
        {"appearance merged member by member",
         R"({"appearance": {"wallpaper": "w.png", "theme": "Light", "ui_scale": 2}})",
         {"appearance", "version", "audio", "display", "input", "power", "updates", "notifications",
          "accessibility"},
         {"wallpaper", "theme", "ui_scale", "high_contrast", "reduce_motion", "text_scale"}},
    };
    for (const Case& c : cases) {
        auto merged = merge_preferences_json(Preferences{}, c.existing);
        ASSERT_TRUE(merged.has_value()) << c.name << ": " << merged.error();
        EXPECT_EQ(member_names(*merged), c.top) << c.name;
        EXPECT_EQ(member_names(*merged, "appearance"), c.appearance) << c.name;
    }

    auto merged = merge_preferences_json(Preferences{}, R"({"input": {"layouts": ["de"]}})");
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(merged->find("\"layouts\""), std::string::npos) << "the legacy name is dropped";
}

TEST(MergePreferences, RefusesWhatItCannotWriteFaithfully) {
    Preferences infinite;
    infinite.display.scale = std::numeric_limits<double>::infinity();
    Preferences not_a_number;
    not_a_number.appearance.text_scale = std::nan("");
    Preferences bad_text;
    bad_text.audio.output_device = std::string("Speak\xC3");

    struct Case {
        const char* name;
        Preferences prefs;
        std::string_view existing;
        std::string_view error_part;
    };
    const Case cases[] = {
        {"infinite scale", infinite, "{}", "\"display\""},
        {"NaN text scale", not_a_number, "{}", "\"appearance\""},
        {"record text not UTF-8", bad_text, "{}", "\"audio\""},
        {"foreign member not UTF-8", Preferences{}, "{\"name\": \"\xFF\"}", "not valid JSON"},
        {"not JSON", Preferences{}, "{\"audio\": ", "not valid JSON"},
        {"an array", Preferences{}, "[1, 2]", "not a JSON object"},
    };
    for (const Case& c : cases) {
        auto merged = merge_preferences_json(c.prefs, c.existing);
        ASSERT_FALSE(merged.has_value()) << c.name << " gave " << *merged;
        EXPECT_NE(merged.error().find(c.error_part), std::string::npos)
            << c.name << ": " << merged.error();
    }
}

TEST(Locale, MergesAndParsesTheLocaleMemberAlone) {
    auto merged = merge_locale_json(Locale{.currency = Currency::CHF}, R"({"audio": 1})");
    ASSERT_TRUE(merged.has_value()) << merged.error();
    EXPECT_EQ(member_names(*merged), (std::vector<std::string>{"audio", "version", "locale"}));
    EXPECT_EQ(parse_locale_json(*merged).currency, Currency::CHF);

    EXPECT_EQ(*merge_locale_json(Locale{}, ""),
              "{\n  \"version\": 1,\n  \"locale\": {\n    \"currency\": \"USD\",\n"
              "    \"date_format\": \"ISO\",\n    \"time_format\": \"H24\",\n"
              "    \"measurement\": \"Metric\",\n    \"number_style\": \"DecimalPoint\",\n"
              "    \"first_day_of_week\": \"Monday\"\n  }\n}");

    struct Case {
        std::string_view text;
        Locale expected;
    };
    const Case cases[] = {
        {R"({"locale": {"currency": "EUR"}})", Locale{.currency = Currency::EUR}},
        {R"({"locale": {"currency": "eur"}})", Locale{}},
        {R"({"locale": null})", Locale{}},
        {"garbage", Locale{}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_locale_json(c.text), c.expected) << c.text;
}

// Saving for real, under a private XDG configuration folder.
class SavePreferences : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirn-prefs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_env_ = old;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        path_ = root_ / "mirn" / "settings.json";
    }
    void TearDown() override {
        if (saved_env_) {
            ::setenv("XDG_CONFIG_HOME", saved_env_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    void place(std::string_view bytes) {
        fs::create_directories(path_.parent_path());
        write_file(path_, bytes);
    }

    fs::path root_;
    fs::path path_;
    std::optional<std::string> saved_env_;
};

TEST_F(SavePreferences, WritesTheExactDocumentOverAFixture) {
    const std::string existing = read_file(kFixtures / "foreign_members.json");
    place(existing);

    Preferences prefs = load_preferences();
    prefs.appearance.high_contrast = true;
    prefs.appearance.text_scale = 1.25;
    prefs.audio.output_device = "Speakers";
    prefs.audio.balance = 0.3F;
    prefs.input.key_repeat_delay_ms = 400;
    prefs.display.night_light = true;
    prefs.display.scale = 2.0;
    prefs.power.lid_close_action = PowerAction::Lock;
    prefs.notifications.per_app["org.mail"] = {
        .banners = false, .priority = true, .muted_until = -5};
    prefs.notifications.per_app["Zed"] = {};
    prefs.accessibility.color_filter = ColorFilter::GrayscaleInverted;

    ASSERT_TRUE(save_preferences(prefs).has_value());
    EXPECT_EQ(read_file(path_), read_file(kFixtures / "foreign_members.saved.json"));
    EXPECT_EQ(load_locale().currency, Currency::EUR);
    EXPECT_EQ(load_preferences().display, prefs.display);
}

TEST_F(SavePreferences, CreatesTheDocumentAndItsFolder) {
    EXPECT_EQ(load_preferences(), Preferences{});
    EXPECT_EQ(load_locale(), Locale{});

    // Every section away from its default, so a reader that drops a member shows.
    Preferences prefs;
    prefs.audio = {false, false, true, "Speakers", "Mic", 0.25F, true};
    prefs.display = {true, true, 4500, 1.5};
    prefs.input.natural_scroll = true;
    prefs.input.mouse_natural_scroll = false;
    prefs.input.touchpad_pointer_speed = 0.75;
    prefs.input.key_repeat_rate_hz = 30;
    prefs.input.compose_key = "ralt";
    prefs.input.keyboard_layout = "de";
    prefs.input.keyboard_layouts = {"de", "fr"};
    prefs.power.blank_minutes = 3;
    prefs.power.critical_action = PowerAction::Ignore;
    prefs.updates = {.auto_ = false, .channel = "Beta", .last_checked = "Today"};
    prefs.appearance = {"Light", true, true, 1.15, 2.0};
    prefs.notifications.do_not_disturb = true;
    prefs.notifications.focus.weekdays = 0x1F;
    prefs.notifications.per_app["org.chat"].muted_until = 1700000000;
    prefs.accessibility.screen_reader_voice = ScreenReaderVoice::French;
    prefs.accessibility.switch_scan_ms = 800;
    ASSERT_TRUE(save_preferences(prefs).has_value());
    ASSERT_TRUE(save_locale(Locale{.date_format = DateFormat::EU}).has_value());

    EXPECT_EQ(load_preferences(), prefs);
    EXPECT_EQ(load_locale(), Locale{.date_format = DateFormat::EU});
    std::vector<std::string> expected = kOwnedMembers;
    expected.push_back("locale");
    EXPECT_EQ(member_names(read_file(path_)), expected);
}

TEST_F(SavePreferences, MovesADocumentItCannotParseAsideAndSaves) {
    struct Case {
        const char* name;
        std::string_view bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"corrupt JSON", "{\"audio\": {\"event_sounds\": tru", "not valid JSON"},
        {"not an object", "[\"a\", \"b\"]", "not a JSON object"},
        {"foreign text not UTF-8", "{\"name\": \"caf\xE9\"}", "not valid JSON"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path_.parent_path());
        place(c.bytes);
        // An aside copy from an earlier save is never replaced.
        const fs::path earlier = path_.string() + ".unreadable-20200101T000000Z";
        write_file(earlier, "earlier");
        const mirn::log::CaptureForTesting capture;

        Preferences prefs;
        prefs.power.blank_minutes = 3;
        auto saved = save_preferences(prefs);
        ASSERT_TRUE(saved.has_value()) << c.name << ": " << saved.error();
        EXPECT_EQ(load_preferences(), prefs) << c.name;
        EXPECT_EQ(member_names(read_file(path_)), kOwnedMembers) << c.name;
        EXPECT_EQ(read_file(earlier), "earlier") << c.name;

        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(path_.parent_path())) {
            if (entry.path() != path_ && entry.path() != earlier && !is_lock(entry.path())) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1U) << c.name << ": one aside copy, no temporary file";
        EXPECT_EQ(read_file(aside[0]), c.bytes) << c.name;
        EXPECT_TRUE(
            aside[0].filename().string().starts_with(path_.filename().string() + ".unreadable-"))
            << aside[0];

        const auto events = capture.events();
        ASSERT_EQ(events.size(), 1U) << c.name;
        EXPECT_EQ(events[0].field("path"), path_.string()) << c.name;
        EXPECT_EQ(events[0].field("moved_to"), aside[0].string()) << c.name;
        EXPECT_NE(events[0].field("error").value_or("").find(c.reason), std::string::npos)
            << c.name;

        // The next save finds a document of its own and moves nothing.
        ASSERT_TRUE(save_locale(Locale{.date_format = DateFormat::EU}).has_value()) << c.name;
        EXPECT_EQ(capture.events().size(), 1U) << c.name;
        EXPECT_EQ(load_preferences(), prefs) << c.name;
    }
}

TEST_F(SavePreferences, ADocumentItCannotWriteFaithfullyLeavesTheFileUntouched) {
    Preferences infinite;
    infinite.display.scale = std::numeric_limits<double>::infinity();
    for (std::string_view bytes : {std::string_view("{\"keep\": true}"), std::string_view("[1]")}) {
        place(bytes);
        auto saved = save_preferences(infinite);
        ASSERT_FALSE(saved.has_value()) << bytes;
        EXPECT_NE(saved.error().find(path_.string()), std::string::npos) << saved.error();
        EXPECT_EQ(read_file(path_), bytes);
        for (const auto& entry : fs::directory_iterator(path_.parent_path())) {
            EXPECT_TRUE(entry.path() == path_ || is_lock(entry.path()))
                << bytes
                << ": nothing moved aside, no temporary file left behind: " << entry.path();
        }
    }
}

// The unreadable case: the document's path is a folder, which cannot be read as a file even by
// root (permission bits alone do not stop root).
TEST_F(SavePreferences, LeavesAnUnreadablePathUntouched) {
    fs::create_directories(path_);
    write_file(path_ / "inside", "kept");

    EXPECT_EQ(load_preferences(), Preferences{});
    auto saved = save_preferences(Preferences{});
    ASSERT_FALSE(saved.has_value());
    EXPECT_NE(saved.error().find("could not read"), std::string::npos) << saved.error();
    EXPECT_FALSE(save_locale(Locale{}).has_value());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(read_file(path_ / "inside"), "kept");
}

TEST_F(SavePreferences, KeepsTheModeOfAnExistingDocument) {
    place("{}");
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(save_preferences(Preferences{}).has_value());
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A FIFO would hang the open, /dev/zero would be read until memory runs out, a folder cannot be
// read: each is answered at once as unreadable, and left where it is.
TEST_F(SavePreferences, WhatIsNoFileIsUnreadableAtOnceAndNeverReplaced) {
    fs::create_directories(path_.parent_path());
    struct Case {
        const char* name;
        std::function<void()> place;
        std::function<bool()> still_there;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); },
         [&] { return fs::is_fifo(path_); }},
        {"/dev/zero", [&] { fs::create_symlink("/dev/zero", path_); },
         [&] { return fs::is_symlink(path_) && fs::read_symlink(path_) == "/dev/zero"; }},
        {"folder", [&] { fs::create_directory(path_); }, [&] { return fs::is_directory(path_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.place();
        EXPECT_EQ(load_preferences(), Preferences{});
        EXPECT_EQ(load_locale(), Locale{});
        const auto saved = save_preferences(Preferences{});
        ASSERT_FALSE(saved.has_value());
        EXPECT_NE(saved.error().find("could not read"), std::string::npos) << saved.error();
        EXPECT_FALSE(save_locale(Locale{}).has_value());
        EXPECT_TRUE(c.still_there());
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

TEST_F(SavePreferences, ALinkedDocumentStaysALinkAndItsTargetChanges) {
    const fs::path dotfiles = root_ / "dotfiles" / "settings.json";
    fs::create_directories(dotfiles.parent_path());
    fs::create_directories(path_.parent_path());
    std::ofstream(dotfiles) << "{\"keep\": 1}";
    ::chmod(dotfiles.c_str(), 0640);
    fs::create_symlink(dotfiles, path_);

    Preferences prefs;
    prefs.display.night_light = true;
    ASSERT_TRUE(save_preferences(prefs).has_value());
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(load_preferences().display, prefs.display);
    EXPECT_NE(read_file(dotfiles).find("\"keep\""), std::string::npos);
    EXPECT_NE(read_file(dotfiles).find("night_light"), std::string::npos);
    EXPECT_EQ(fs::status(dotfiles).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A document that cannot be used as a whole: every save path moves it aside with one warning and
// saves its change in a new document, a change to a default value included.
TEST_F(SavePreferences, EverySavePathTreatsAnUnusableDocumentTheSameWay) {
    using Save = std::function<std::expected<void, std::string>()>;
    auto done = [](const auto& answer) -> std::expected<void, std::string> {
        if (!answer) return std::unexpected(answer.error());
        return {};
    };
    const std::pair<const char*, Save> paths[] = {
        {"whole document", [] { return save_preferences(Preferences{}); }},
        {"change",
         [&] {
             return done(change_preferences([](Preferences& p) { p.power.lock_minutes = 1; }));
         }},
        {"change to a default",
         [&] {
             return done(change_preferences([](Preferences& p) { p.audio.mono_output = false; }));
         }},
        {"power section", [] { return save_power_prefs(PowerPrefs{.blank_minutes = 3}); }},
        {"updates section", [] { return save_update_prefs(UpdatePrefs{.auto_ = false}); }},
        {"section change",
         [&] {
             return done(save_section_change(AppearancePrefs{}, AppearancePrefs{.theme = "Light"}));
         }},
        {"locale", [] { return save_locale(Locale{.date_format = DateFormat::EU}); }},
        {"merged section",
         [] {
             return mirn::settings_store::merge_section("text_assistance", {{"x", Value(true)}});
         }},
        {"replaced section",
         [] {
             return mirn::settings_store::update_section("continuity", {{"x", Value(true)}});
         }},
    };
    for (const auto& [name, save] : paths) {
        fs::remove_all(path_.parent_path());
        place("{\"audio\": {\"mono_output\": tru");
        const mirn::log::CaptureForTesting capture;
        const auto saved = save();
        ASSERT_TRUE(saved.has_value()) << name << ": " << saved.error();
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(path_.parent_path())) {
            if (entry.path() != path_ && !is_lock(entry.path())) aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1U) << name;
        EXPECT_EQ(read_file(aside[0]), "{\"audio\": {\"mono_output\": tru") << name;
        EXPECT_EQ(capture.count("an unreadable file was moved aside before a save"), 1U) << name;
        EXPECT_TRUE(mirn::json::read<Value>(read_file(path_)).has_value()) << name;
    }
}

// A change writes the members it changes and nothing else: the section's other members, what
// another program stored meanwhile and a section that does not read all keep their text; a
// refused section the change replaces is kept in the file moved aside first.
TEST_F(SavePreferences, AChangeWritesItsOwnMembersAlone) {
    const std::string faulty = R"({"per_app": {"mail": {"banners": true, "banners": false}}})";
    place(R"({"power": {"blank_minutes": 20, "lock_minutes": 5}, "notifications": )" + faulty +
          R"(, "appearance": {"theme": "Dark", "high_contrast": true, "wallpaper": "w.png"}})");
    // What this program last read: stale in every member but the one it changes.
    const AppearancePrefs seen{.theme = "Dark"};
    AppearancePrefs changed = seen;
    changed.theme = "Light";

    const auto stored = change_preferences([](Preferences& p) { p.power.lock_minutes = 1; });
    ASSERT_TRUE(stored.has_value()) << stored.error();
    // The stored power section lacked members its record needs, so it read as the defaults
    // (blank after 10 minutes); it reads back as those with the change, not as 20 revived.
    EXPECT_EQ(stored->power.blank_minutes, PowerPrefs{}.blank_minutes);
    EXPECT_EQ(stored->power.lock_minutes, 1U);
    const auto appearance = save_section_change(seen, changed);
    ASSERT_TRUE(appearance.has_value()) << appearance.error();
    EXPECT_EQ(appearance->appearance.theme, "Light");
    // The stored section lacked members its record needs, so the page showed the defaults:
    // the change does not bring its refused high contrast back.
    EXPECT_FALSE(appearance->appearance.high_contrast);

    const std::string text = read_file(path_);
    auto doc = mirn::json::read<Value>(text);
    ASSERT_FALSE(doc.has_value()) << "the faulty section is still there, as it was";
    EXPECT_NE(text.find(faulty), std::string::npos) << text;
    const Preferences loaded = load_preferences();
    EXPECT_EQ(loaded.power.blank_minutes, PowerPrefs{}.blank_minutes);
    EXPECT_EQ(loaded.power.lock_minutes, 1U);
    EXPECT_EQ(loaded.appearance.theme, "Light");
    EXPECT_FALSE(loaded.appearance.high_contrast);
    // Another writer's member the record does not name stays.
    EXPECT_NE(text.find("w.png"), std::string::npos) << text;
    // Each refused section was replaced only after the file, with what the person wrote there,
    // was moved aside: the blank timeout of 20 and the high contrast are kept there.
    std::string aside;
    for (const auto& entry : fs::directory_iterator(path_.parent_path())) {
        if (entry.path() == path_ || is_lock(entry.path())) continue;
        EXPECT_TRUE(entry.path().filename().string().starts_with("settings.json.unreadable-"))
            << entry.path();
        aside += read_file(entry.path());
    }
    EXPECT_NE(aside.find(R"("blank_minutes": 20)"), std::string::npos) << aside;
    EXPECT_NE(aside.find(R"("high_contrast": true)"), std::string::npos) << aside;
}

// A section whose record was refused shows its defaults; a change on it, from outside or from
// the page, reads back as exactly those defaults with the change: what the refused record held
// neither comes back to life beside the change nor keeps the change from landing.
TEST_F(SavePreferences, AChangeOnARefusedSectionReadsBackAsShownPlusTheChange) {
    struct Case {
        const char* name;
        const char* document;
        std::function<void(Preferences&, Locale&)> change;
    };
    const Case cases[] = {
        {"appearance without text_scale",
         R"({"appearance": {"theme": "Light", "high_contrast": true, "reduce_motion": false}})",
         [](Preferences& p, Locale&) { p.appearance.reduce_motion = true; }},
        {"accessibility with a filter no choice names",
         R"({"accessibility": {"color_filter": "sepia", "large_cursor": true}})",
         [](Preferences& p, Locale&) { p.accessibility.magnifier_zoom = 2; }},
        {"locale with a currency no choice names",
         R"({"locale": {"currency": "XYZ", "measurement": "Imperial"}})",
         [](Preferences&, Locale& l) { l.first_day_of_week = FirstDayOfWeek::Sunday; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.document);
        Preferences shown = load_preferences();
        Locale shown_locale = load_locale();
        c.change(shown, shown_locale);
        ASSERT_TRUE(change_preferences([&](Preferences& p) {
            Locale ignored;
            c.change(p, ignored);
        }));
        ASSERT_TRUE(change_locale([&](Locale& l) {
            Preferences ignored;
            c.change(ignored, l);
        }));
        EXPECT_EQ(load_preferences(), shown) << read_file(path_);
        EXPECT_EQ(load_locale(), shown_locale) << read_file(path_);
    }

    // The page's own save of its section, member by member, reads back the same way.
    place(R"({"appearance": {"theme": "Light", "high_contrast": true, "reduce_motion": false}})");
    const AppearancePrefs seen = load_preferences().appearance;
    AppearancePrefs moved = seen;
    moved.reduce_motion = true;
    const auto saved = save_section_change(seen, moved);
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(saved->appearance, moved);
    EXPECT_EQ(load_preferences().appearance, moved) << read_file(path_);
}

// A section whose text reads but whose reader refuses it (a member of the wrong type or missing,
// a string or a list where the section belongs) shows defaults: a change writes it whole, so the
// file, with what the person wrote there, is moved aside first, once, with the warning.
TEST_F(SavePreferences, ARefusedSectionIsReplacedOnlyAfterTheFileWasMovedAside) {
    using Change = std::function<std::expected<void, std::string>()>;
    struct Case {
        const char* name;
        const char* document;
        Change change;
        std::function<bool()> landed;
    };
    const auto saved = [](const auto& result) -> std::expected<void, std::string> {
        if (!result) return std::unexpected(result.error());
        return {};
    };
    const auto of_preferences = [&](std::function<void(Preferences&)> change) -> Change {
        return [=] { return saved(change_preferences(change)); };
    };
    const Case cases[] = {
        {"appearance without text_scale",
         R"({"appearance": {"theme": "Light", "high_contrast": true, "reduce_motion": false}})",
         of_preferences([](Preferences& p) { p.appearance.reduce_motion = true; }),
         [] { return load_preferences().appearance.reduce_motion; }},
        {"notifications with a flag of the wrong type, from the page",
         R"({"notifications": {"show_banners": false, "do_not_disturb": "yes"}})",
         [&] {
             const NotificationPrefs shown = load_preferences().notifications;
             NotificationPrefs moved = shown;
             moved.show_badges = false;
             return saved(save_section_change(shown, moved));
         },
         [] { return !load_preferences().notifications.show_badges; }},
        {"notifications that is a string", R"({"version": 1, "notifications": "quiet"})",
         of_preferences([](Preferences& p) { p.notifications.do_not_disturb = true; }),
         [] { return load_preferences().notifications.do_not_disturb; }},
        {"accessibility that is a list", R"({"accessibility": [{"visual_alerts": true}]})",
         of_preferences([](Preferences& p) { p.accessibility.large_cursor = true; }),
         [] { return load_preferences().accessibility.large_cursor; }},
        {"locale with a member of the wrong type",
         R"({"locale": {"currency": "GBP", "date_format": 3}})",
         [&] {
             return saved(
                 change_locale([](Locale& l) { l.first_day_of_week = FirstDayOfWeek::Sunday; }));
         },
         [] { return load_locale().first_day_of_week == FirstDayOfWeek::Sunday; }},
        {"continuity with a choice of the wrong type, from Devices & Sync",
         R"({"continuity": {"enabled": true, "media": true, "clipboard": "yes"}})",
         [&] {
             return saved(
                 write_continuity({1, ContinuityCapability::file_transfer, true}, path_));
         },
         [&] { return load_continuity(path_).file_transfer; }},
        {"continuity that is a list", R"({"continuity": [{"enabled": true}]})",
         [&] { return saved(write_continuity({1, std::nullopt, true}, std::nullopt)); },
         [&] { return load_continuity(path_).enabled; }},
        {"shortcuts that is a string", R"({"shortcuts": "Super+L locks"})",
         [&] { return saved(bind_stored_shortcut(2, *KeyChord::parse("Super+K"))); },
         [] { return ShortcutConfig::load().chord(2) == *KeyChord::parse("Super+K"); }},
    };
    const auto aside = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(path_.parent_path())) {
            if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.document);
        for (const fs::path& old : aside()) fs::remove(old);
        mirn::log::CaptureForTesting log;
        const auto result = c.change();
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_TRUE(c.landed()) << read_file(path_);
        const std::vector<fs::path> kept = aside();
        ASSERT_EQ(kept.size(), 1U) << read_file(path_);
        EXPECT_EQ(read_file(kept.front()), c.document);
        EXPECT_EQ(log.count("an unreadable file was moved aside before a save"), 1U);
        // The section reads now: the next change moves nothing aside.
        ASSERT_TRUE(c.change().has_value());
        EXPECT_EQ(aside().size(), 1U);
    }

    // A writer that keeps the section's other members loses nothing of a member of the wrong
    // type: it stays as written, and nothing is moved aside.
    for (const fs::path& old : aside()) fs::remove(old);
    place(R"({"shortcuts": {"search": 7}, "text_assistance": {"auto_correct": "no"}})");
    ASSERT_TRUE(bind_stored_shortcut(2, *KeyChord::parse("Super+K")).has_value());
    ASSERT_TRUE(mirn::settings_store::merge_section("text_assistance",
                                                    {{"check_spelling", Value(false)}}));
    const std::string text = read_file(path_);
    EXPECT_NE(text.find(R"("search": 7)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("auto_correct": "no")"), std::string::npos) << text;
    EXPECT_TRUE(aside().empty());
}

// A key repeated inside Notifications makes the section unreadable: the page shows its defaults,
// and a change replaces it only after the file, with the person's text, has been moved aside.
TEST_F(SavePreferences, ReplacingAnUnreadableNotificationsSectionKeepsACopyAside) {
    const std::string text =
        R"({"version":1,"notifications":{"do_not_disturb":true,"per_app":{"org.good.App":)"
        R"({"banners":false},"org.bad.App":{"banners":true,"banners":false}}}})";
    place(text);
    EXPECT_EQ(load_preferences().notifications, NotificationPrefs{});
    mirn::log::CaptureForTesting log;
    ASSERT_TRUE(change_preferences([](Preferences& p) { p.notifications.show_badges = false; }));
    EXPECT_EQ(log.count("an unreadable file was moved aside before a save"), 1U);
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(path_.parent_path())) {
        if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
            aside.push_back(entry.path());
        }
    }
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(read_file(aside.front()), text);
    NotificationPrefs shown;
    shown.show_badges = false;
    EXPECT_EQ(load_preferences().notifications, shown);

    // Nothing unreadable is left: the next change moves nothing aside.
    ASSERT_TRUE(change_preferences([](Preferences& p) { p.notifications.show_badges = true; }));
    EXPECT_EQ(log.count("an unreadable file was moved aside before a save"), 1U);
}

// Another program stored a change after this page read the section: the page's change writes
// the members it touched alone, down to a member inside a member, so the other program's change
// stays, in every section a page saves this way.
TEST_F(SavePreferences, APageChangeKeepsWhatAnotherProgramStoredMeanwhile) {
    // Notifications: this page moves the focus start; the other program moved the focus end and
    // turned Do Not Disturb on.
    const NotificationPrefs seen;
    NotificationPrefs moved = seen;
    moved.focus.start_minute = 360;
    ASSERT_TRUE(change_preferences([](Preferences& p) {
        p.notifications.focus.end_minute = 480;
        p.notifications.do_not_disturb = true;
    }));
    ASSERT_TRUE(save_section_change(seen, moved));
    const NotificationPrefs notifications = load_preferences().notifications;
    EXPECT_EQ(notifications.focus.start_minute, 360);
    EXPECT_EQ(notifications.focus.end_minute, 480);
    EXPECT_TRUE(notifications.do_not_disturb);

    // Region & Formats: this page sets the first day; the other program set the currency.
    const Locale read;
    Locale sunday = read;
    sunday.first_day_of_week = FirstDayOfWeek::Sunday;
    ASSERT_TRUE(change_locale([](Locale& l) { l.currency = Currency::GBP; }));
    const auto locale = save_locale_change(read, sunday);
    ASSERT_TRUE(locale.has_value()) << locale.error();
    EXPECT_EQ(locale->currency, Currency::GBP);
    EXPECT_EQ(load_locale().currency, Currency::GBP);
    EXPECT_EQ(load_locale().first_day_of_week, FirstDayOfWeek::Sunday);

    // Updates: this page notes a check; the other program turned automatic updates off.
    const UpdatePrefs known = load_preferences().updates;
    UpdatePrefs checked = known;
    checked.last_checked = "2026-12-15 12:00";
    ASSERT_TRUE(change_preferences([](Preferences& p) { p.updates.auto_ = !p.updates.auto_; }));
    ASSERT_TRUE(save_section_change(known, checked));
    EXPECT_EQ(load_preferences().updates.auto_, !known.auto_);
    EXPECT_EQ(load_preferences().updates.last_checked, checked.last_checked);
}

// Two programs changing the preferences at once, each as the application does (load, change,
// save): every change each was told was saved is in the document afterwards.
TEST_F(SavePreferences, NoChangeIsLostWhenTwoProgramsSaveAtOnce) {
    constexpr int kRounds = 100;
    ASSERT_TRUE(mirn::testing::run_programs_at_once(
        {"a", "b"}, kRounds,
        [](std::string who, int i) {
            const auto lock = lock_preferences();
            if (!lock) return false;
            Preferences prefs = load_preferences();
            prefs.notifications.per_app[who + std::to_string(i)] = {};
            return save_preferences(prefs).has_value();
        }))
        << "a save was refused";
    const Preferences saved = load_preferences();
    for (const char* who : {"a", "b"}) {
        for (int i = 0; i < kRounds; ++i) {
            const std::string app = std::string(who) + std::to_string(i);
            EXPECT_TRUE(saved.notifications.per_app.contains(app)) << app;
        }
    }
}

}  // namespace
}  // namespace settings
