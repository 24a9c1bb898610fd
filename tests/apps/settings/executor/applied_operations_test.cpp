// The operations the executor carries out itself, on a private preferences document and the
// simulated device.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "executor_env.hpp"
#include "os_actions/time/time.hpp"
#include "panes/mouse_keyboard/input_operations.hpp"
#include "panes/time_date/time_date_operations.hpp"
#include "preferences/preferences.hpp"

namespace settings {
namespace {

namespace act = actions;
namespace msg = executor_message;
using testing::PrivateHome;

// Parses a payload into operation type `T`. A payload that does not parse records a failure and
// yields a default `T`, so a table loop goes on to its next case.
template <class T>
T read(std::string_view payload) {
    auto operation = act::parse_operation<T>(payload);
    EXPECT_TRUE(operation.has_value()) << payload;
    return operation.value_or(T{});
}

// Installed layouts as the device lists them, each code with its label. Operations name a source
// by label, so "French" resolves to "fr". "german" or "Klingon" would match nothing.
InputAccess with_catalogue() {
    InputAccess access;
    access.keyboard_layouts = [] {
        return std::vector<input::KeyboardLayoutEntry>{
            {"de", "German"},
            {"fr", "French"},
            {"us", "English (US)"},
            {"us:intl", "English (US, intl., with dead keys)"},
            {"gb", "English (UK)"}};
    };
    return access;
}

// Each case starts from fresh preferences: key repeat delay 400, rate 30, compose key "caps",
// layouts us and fr. Its check then reads the field after the change, so a refusal must leave that
// field as it was.
TEST(InputChange, EachVariantChangesItsField) {
    struct Case {
        std::string_view payload;
        DeviceLocalOutcome outcome;
        void (*expect)(const InputPrefs&);
    };
    // Range boundaries from the cases: pointer speed 0.0 and key repeat 1.0 are accepted, while
    // -0.1 and 1.5 are refused with the unit-interval text. "Right Super" is stored as "rwin" and
    // "Disabled" clears the key. German is installed but not among the active layouts, so it gets
    // a different refusal from "french", which matches no label because the lookup is
    // case-sensitive.
    const Case cases[] = {
        {R"({"SetTouchpadNaturalScroll":{"enabled":false}})",
         DeviceLocalOutcome::success("touchpad natural scrolling updated"),
         [](const InputPrefs& p) { EXPECT_EQ(p.touchpad_natural_scroll, false); }},
        {R"({"SetMouseNaturalScroll":{"enabled":true}})",
         DeviceLocalOutcome::success("mouse natural scrolling updated"),
         [](const InputPrefs& p) { EXPECT_EQ(p.mouse_natural_scroll, true); }},
        {R"({"SetTouchpadPointerSpeed":{"value":0.0}})",
         DeviceLocalOutcome::success("touchpad speed updated"),
         [](const InputPrefs& p) { EXPECT_EQ(p.touchpad_pointer_speed, 0.0); }},
        {R"({"SetMousePointerSpeed":{"value":-0.1}})",
         DeviceLocalOutcome::failure(std::string(msg::kUnitInterval)),
         [](const InputPrefs& p) { EXPECT_EQ(p.mouse_pointer_speed, std::nullopt); }},
        {R"({"SetKeyRepeat":{"value":1.0}})", DeviceLocalOutcome::success("key repeat updated"),
         [](const InputPrefs& p) {
             // An accepted key repeat value clears both fine-grained settings: the 400 ms delay
             // and 30 Hz rate set before each case become empty.
             EXPECT_EQ(p.key_repeat, 1.0);
             EXPECT_EQ(p.key_repeat_delay_ms, std::nullopt);
             EXPECT_EQ(p.key_repeat_rate_hz, std::nullopt);
         }},
        {R"({"SetKeyRepeat":{"value":1.5}})",
         DeviceLocalOutcome::failure(std::string(msg::kUnitInterval)),
         [](const InputPrefs& p) { EXPECT_EQ(p.key_repeat_delay_ms, 400u); }},
        {R"({"SetMiddleEmulation":{"enabled":false}})",
         DeviceLocalOutcome::success("middle-button emulation updated"),
         [](const InputPrefs& p) { EXPECT_FALSE(p.middle_emulation); }},
        {R"({"SetLeftHanded":{"enabled":true}})",
         DeviceLocalOutcome::success("pointer handedness updated"),
         [](const InputPrefs& p) { EXPECT_TRUE(p.left_handed); }},
        {R"({"SetAccelerationProfile":{"profile":"Flat"}})",
         DeviceLocalOutcome::success("pointer acceleration updated"),
         [](const InputPrefs& p) { EXPECT_EQ(p.accel_profile, "flat"); }},
        {R"({"SetAccelerationProfile":{"profile":"adaptive"}})",
         DeviceLocalOutcome::failure(std::string(msg::kUnsupportedAcceleration)),
         [](const InputPrefs& p) { EXPECT_EQ(p.accel_profile, "adaptive"); }},
        {R"({"SetComposeKey":{"key":"Disabled"}})",
         DeviceLocalOutcome::success("compose key updated"),
         [](const InputPrefs& p) { EXPECT_EQ(p.compose_key, std::nullopt); }},
        {R"({"SetComposeKey":{"key":"Right Super"}})",
         DeviceLocalOutcome::success("compose key updated"),
         [](const InputPrefs& p) { EXPECT_EQ(p.compose_key, "rwin"); }},
        {R"({"SetComposeKey":{"key":"Scroll Lock"}})",
         DeviceLocalOutcome::failure(std::string(msg::kUnsupportedComposeKey)),
         [](const InputPrefs& p) { EXPECT_EQ(p.compose_key, "caps"); }},
        {R"({"SetActiveSource":{"label":"French"}})",
         DeviceLocalOutcome::success("active keyboard source updated"),
         [](const InputPrefs& p) { EXPECT_EQ(p.keyboard_layout, "fr"); }},
        {R"({"SetActiveSource":{"label":"German"}})",
         DeviceLocalOutcome::failure(std::string(msg::kSourceNotActive)),
         [](const InputPrefs& p) { EXPECT_EQ(p.keyboard_layout, "us"); }},
        {R"({"SetActiveSource":{"label":"french"}})",
         DeviceLocalOutcome::failure(std::string(msg::kSourceNotInstalled)),
         [](const InputPrefs& p) { EXPECT_EQ(p.keyboard_layout, "us"); }},
    };
    // One catalogue serves every case. The preferences are rebuilt inside the loop so no case sees
    // another's changes.
    const InputAccess device = with_catalogue();
    for (const Case& c : cases) {
        InputPrefs input;
        input.key_repeat_delay_ms = 400;
        input.key_repeat_rate_hz = 30;
        input.compose_key = "caps";
        input.keyboard_layouts = {"us", "fr"};
        // The change mutates `input` in place. The outcome is compared whole, so the message text
        // must match exactly.
        EXPECT_EQ(apply_input_change(read<act::InputOperation>(c.payload), input, device),
                  c.outcome)
            << c.payload;
        c.expect(input);
    }
}

TEST(KeyboardSourceChange, OrderAndActiveSource) {
    struct Case {
        std::string_view name;
        std::vector<std::string> sources;
        std::string active;
        std::string_view payload;
        DeviceLocalOutcome outcome;
        // The expected list and active source after the operation. For refused cases they equal
        // the starting ones, proving a refusal changes nothing.
        std::vector<std::string> sources_after;
        std::string active_after;
    };
    // Wrap texts as outcomes so each row stays short. The message constants are string views and
    // are copied into strings.
    const auto ok = [](std::string_view text) {
        return DeviceLocalOutcome::success(std::string(text));
    };
    const auto refused = [](std::string_view text) {
        return DeviceLocalOutcome::failure(std::string(text));
    };
    // Adding makes the new source active. A list of four refuses a fifth, and with four present an
    // already active label gets the duplicate text rather than the limit. MoveUp at index 2 swaps
    // entries 1 and 2. The largest 64-bit index is refused without wrapping. Removing the active
    // source makes the entry that then sits at its index active, or the previous one if it was
    // last: removing "de" at 2 leaves "fr", removing "fr" at 1 leaves "de".
    const Case cases[] = {
        {"add",
         {"us"},
         "us",
         R"({"Add":{"label":"German"}})",
         ok("keyboard input source added"),
         {"us", "de"},
         "de"},
        {"add a fifth",
         {"us", "fr", "gb", "us:intl"},
         "us",
         R"({"Add":{"label":"German"}})",
         refused(msg::kSourceLimit),
         {"us", "fr", "gb", "us:intl"},
         "us"},
        {"add one in use with four",
         {"us", "fr", "gb", "de"},
         "us",
         R"({"Add":{"label":"French"}})",
         refused(msg::kSourceAlreadyActive),
         {"us", "fr", "gb", "de"},
         "us"},
        {"add one not installed",
         {"us"},
         "us",
         R"({"Add":{"label":"Klingon"}})",
         refused(msg::kSourceNotInstalled),
         {"us"},
         "us"},
        {"move up",
         {"us", "fr", "de"},
         "us",
         R"({"MoveUp":{"index":2}})",
         ok("keyboard input source moved up"),
         {"us", "de", "fr"},
         "us"},
        {"move the first up",
         {"us", "fr"},
         "us",
         R"({"MoveUp":{"index":0}})",
         refused(msg::kSourceCannotMoveUp),
         {"us", "fr"},
         "us"},
        {"move down",
         {"us", "fr"},
         "fr",
         R"({"MoveDown":{"index":0}})",
         ok("keyboard input source moved down"),
         {"fr", "us"},
         "fr"},
        {"move the last down",
         {"us", "fr"},
         "us",
         R"({"MoveDown":{"index":1}})",
         refused(msg::kSourceCannotMoveDown),
         {"us", "fr"},
         "us"},
        {"move down past the end",
         {"us"},
         "us",
         R"({"MoveDown":{"index":18446744073709551615}})",
         refused(msg::kSourceCannotMoveDown),
         {"us"},
         "us"},
        {"remove the only one",
         {"us"},
         "us",
         R"({"Remove":{"index":0}})",
         refused(msg::kSourceCannotRemove),
         {"us"},
         "us"},
        {"remove past the end",
         {"us", "fr"},
         "us",
         R"({"Remove":{"index":2}})",
         refused(msg::kSourceCannotRemove),
         {"us", "fr"},
         "us"},
        {"remove the active last one",
         {"us", "fr", "de"},
         "de",
         R"({"Remove":{"index":2}})",
         ok("keyboard input source removed"),
         {"us", "fr"},
         "fr"},
        {"remove the active middle one",
         {"us", "fr", "de"},
         "fr",
         R"({"Remove":{"index":1}})",
         ok("keyboard input source removed"),
         {"us", "de"},
         "de"},
        {"remove an inactive one",
         {"us", "fr", "de"},
         "de",
         R"({"Remove":{"index":0}})",
         ok("keyboard input source removed"),
         {"fr", "de"},
         "de"},
    };
    const InputAccess device = with_catalogue();
    // Sources and active source come from the case; other fields keep their defaults.
    for (const Case& c : cases) {
        InputPrefs input;
        input.keyboard_layouts = c.sources;
        input.keyboard_layout = c.active;
        EXPECT_EQ(apply_keyboard_source_change(read<act::KeyboardSourceOperation>(c.payload), input,
                                               device),
                  c.outcome)
            << c.name;
        EXPECT_EQ(input.keyboard_layouts, c.sources_after) << c.name;
        EXPECT_EQ(input.keyboard_layout, c.active_after) << c.name;
    }
}

// `home_` is declared first, so the private home exists before the accesses are built. The `run_*`
// operations read and save preferences under that home.
class SavedOperations : public ::testing::Test {
  protected:
    PrivateHome home_;
    InputAccess input_ = with_catalogue();
    TimeDateAccess clock_ = live_time_date_access();
};

// A refusal never creates the settings file, while an accepted change is read back through
// `load_preferences`.
TEST_F(SavedOperations, InputChangesAreSavedAndRefusalsSaveNothing) {
    auto refused = run_input_operation(
        read<act::InputOperation>(R"({"SetKeyRepeat":{"value":1.5}})"), input_);
    EXPECT_EQ(refused, DeviceLocalOutcome::failure(std::string(msg::kUnitInterval)));
    EXPECT_FALSE(std::filesystem::exists(home_.settings_file()));

    auto done = run_input_operation(
        read<act::InputOperation>(R"({"SetTapToClick":{"enabled":false}})"), input_);
    EXPECT_EQ(done, DeviceLocalOutcome::success("tap to click updated"));
    EXPECT_FALSE(load_preferences().input.tap_to_click);
}

// Unparseable content is moved aside and replaced by a fresh save. The scan collects every other
// file in the folder except lock files, and expects exactly one holding the old text.
TEST_F(SavedOperations, ABrokenDocumentIsMovedAsideAndAnUnreadableOneRefusesTheSave) {
    const auto settings = home_.settings_file();
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << "{ broken";
    auto outcome = run_input_operation(
        read<act::InputOperation>(R"({"SetTapToClick":{"enabled":false}})"), input_);
    EXPECT_EQ(outcome, DeviceLocalOutcome::success("tap to click updated"));
    EXPECT_FALSE(load_preferences().input.tap_to_click);
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(settings.parent_path())) {
        if (entry.path() != settings && entry.path().extension() != ".lock") {
            aside.push_back(testing::read_text(entry.path()));
        }
    }
    EXPECT_EQ(aside, std::vector<std::string>{"{ broken"});

    // A path that cannot be read at all (a folder) is left alone and the change is refused.
    std::filesystem::remove(settings);
    // A directory with the settings file's name cannot be read as a document, so both kinds of
    // input save are refused and the directory stays.
    std::filesystem::create_directories(settings);
    auto input = run_input_operation(
        read<act::InputOperation>(R"({"SetTapToClick":{"enabled":true}})"), input_);
    EXPECT_FALSE(input.succeeded);
    // Only the prefix is fixed; the rest of the message may carry the underlying error.
    EXPECT_TRUE(input.message.starts_with(msg::kPersistInput)) << input.message;
    auto sources = run_keyboard_source_operation(
        read<act::KeyboardSourceOperation>(R"({"Add":{"label":"German"}})"), input_);
    EXPECT_FALSE(sources.succeeded);
    EXPECT_TRUE(sources.message.starts_with(msg::kPersistSources)) << sources.message;
    EXPECT_TRUE(std::filesystem::is_directory(settings));
}

// Starting from a fresh home, the saved list becomes us then de and the added source becomes
// active.
TEST_F(SavedOperations, KeyboardSourcesAreSaved) {
    auto outcome = run_keyboard_source_operation(
        read<act::KeyboardSourceOperation>(R"({"Add":{"label":"German"}})"), input_);
    EXPECT_EQ(outcome, DeviceLocalOutcome::success("keyboard input source added"));
    InputPrefs input = load_preferences().input;
    EXPECT_EQ(input.keyboard_layouts, (std::vector<std::string>{"us", "de"}));
    EXPECT_EQ(input.keyboard_layout, "de");
}

// Only `time_format` may change. The old value is copied back so the whole `Locale` can be
// compared in one check.
TEST_F(SavedOperations, ClockFormatGoesToTheLocaleRecordAlone) {
    Locale before = load_locale();
    auto outcome = run_time_date_operation(
        read<act::TimeDateOperation>(R"({"SetHourCycle":{"h24":false}})"), clock_);
    EXPECT_EQ(outcome, DeviceLocalOutcome::success("clock format updated"));
    Locale after = load_locale();
    EXPECT_EQ(after.time_format, TimeFormat::H12);
    after.time_format = before.time_format;
    EXPECT_EQ(after, before);
}

// The zone change lands in the simulated device document, found here as the quoted zone name.
// Automatic time is checked through the time actions' own reader.
TEST_F(SavedOperations, TimeZoneAndAutomaticTimeChangeTheDevice) {
    auto zone = run_time_date_operation(
        read<act::TimeDateOperation>(R"({"SetTimezone":{"timezone":"Europe/Berlin"}})"), clock_);
    EXPECT_EQ(zone, DeviceLocalOutcome::success("time zone updated"));
    EXPECT_NE(home_.device_document().find("\"Europe/Berlin\""), std::string::npos);

    auto ntp = run_time_date_operation(
        read<act::TimeDateOperation>(R"({"SetAutomaticTime":{"enabled":false}})"), clock_);
    EXPECT_EQ(ntp, DeviceLocalOutcome::success("automatic time updated"));
    EXPECT_EQ(mirn::os_actions::time::get_ntp(), false);
}

TEST_F(SavedOperations, AZoneMissingFromTheListIsNeverSet) {
    bool set_called = false;
    // The stub records any call. A zone absent from the access's zone list must be refused before
    // the setter is reached.
    clock_.set_timezone = [&](const std::string&) -> std::expected<void, std::string> {
        set_called = true;
        return {};
    };
    auto outcome = run_time_date_operation(
        read<act::TimeDateOperation>(R"({"SetTimezone":{"timezone":"Mars/Olympus_Mons"}})"),
        clock_);
    EXPECT_EQ(outcome, DeviceLocalOutcome::failure(std::string(msg::kTimezoneUnavailable)));
    EXPECT_FALSE(set_called);
}

TEST_F(SavedOperations, DeviceErrorsAreAppendedToTheMessage) {
    // A failing setter's error is appended after the fixed prefix and a colon: "automatic time
    // could not be changed: time service is not running".
    clock_.set_ntp = [](bool) -> std::expected<void, std::string> {
        return std::unexpected("time service is not running");
    };
    auto outcome = run_time_date_operation(
        read<act::TimeDateOperation>(R"({"SetAutomaticTime":{"enabled":true}})"), clock_);
    EXPECT_EQ(outcome, DeviceLocalOutcome::failure(
                           "automatic time could not be changed: time service is not running"));
}

}  // namespace
}  // namespace settings
