// The Displays pane driven as the application drives it: every operation answered, the layout
// staged, applied, kept, reverted or rejected, brightness and the preferences.
#include "panes/displays/display_pane.hpp"
#include "panes/kit/press_record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "display_test_support.hpp"
#include "support/held_preferences_lock.hpp"
#include "log/capture.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "settings_store/hardware/display_backend.hpp"
#include "settings_store/hardware/display_transaction.hpp"
#include "support/page_nodes.hpp"
#include "ui/focus/focus_order.hpp"

namespace settings::testing {
namespace {

namespace op = actions::display;
namespace hw = mirn::settings_store::hardware;
using actions::DisplayOperation;

constexpr std::string_view kStaged =
    "Display change staged. Apply it to preview the new configuration.";
constexpr std::string_view kUnchanged = "The display layout already matches this choice.";
constexpr std::string_view kGone = "display output is no longer available";

struct Expected {
    bool succeeded;
    std::string message;
};

struct Case {
    const char* name;
    DisplayOperation operation;
    Expected expected;
};

void run_cases(DisplayHarness& harness, std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OperationStatus status = harness.run(c.operation);
        const std::string key = status_key(status) && !status_key(status)->empty()
                                    ? display_key_of(c.operation)
                                    : std::string();
        const OperationStatus expected =
            c.expected.succeeded
                ? OperationStatus(operation_status::Succeeded{key, c.expected.message})
                : OperationStatus(operation_status::Failed{key, c.expected.message});
        EXPECT_EQ(describe(status), describe(expected));
    }
}

TEST(DisplayPane, EveryOperationEndsSucceededOrFailed) {
    DisplayHarness harness;
    // A third connector with nothing attached.
    change_device([](mirn::sim_device::Json& doc) {
        doc["display"]["outputs"].push_back(
            {{"connector", "HDMI-A-1"}, {"connected", false}});
    });
    harness.start();
    const Case cases[] = {
        {"brightness as it is", op::SetBrightness{0.62}, {true, "Brightness set to 62%."}},
        {"brightness", op::SetBrightness{0.3}, {true, "Brightness set to 30%."}},
        {"automatic brightness as it is",
         op::SetAutoBrightness{false},
         {true, "Automatic brightness disabled."}},
        {"automatic brightness",
         op::SetAutoBrightness{true},
         {true, "Automatic brightness enabled."}},
        {"Night Light", op::SetNightLight{true}, {true, "Night Light turned on."}},
        {"Night Light as it is", op::SetNightLight{true}, {true, "Night Light turned on."}},
        {"warmth",
         op::SetNightLightTemperature{"Subtle · 4500 K"},
         {true, "Night Light warmth set to Subtle · 4500 K."}},
        {"desktop scale as it is", op::SetScale{"100%"}, {true, "Display scale set to 100%."}},
        {"desktop scale", op::SetScale{"125%"}, {true, "Display scale set to 125%."}},
        {"primary as it is", op::SetPrimary{"eDP-1", true}, {true, std::string(kUnchanged)}},
        {"primary", op::SetPrimary{"DP-2", true}, {true, std::string(kStaged)}},
        {"output scale as it is",
         op::SetOutputScale{"DP-2", "150%"},
         {true, std::string(kUnchanged)}},
        {"output scale", op::SetOutputScale{"DP-2", "100%"}, {true, std::string(kStaged)}},
        {"position automatic",
         op::SetPosition{"DP-2", "Automatic"},
         {true, std::string(kUnchanged)}},
        {"position",
         op::SetPosition{"DP-2", "Left of Built-in display"},
         {true, std::string(kStaged)}},
        {"position next to nobody",
         op::SetPosition{"DP-2", "Left of Nobody"},
         {false, std::string(kGone)}},
        {"mirror as it is",
         op::SetMirror{"DP-2", "Extend workspace"},
         {true, std::string(kUnchanged)}},
        {"mirror of nobody", op::SetMirror{"DP-2", "Mirror Nobody"}, {false, std::string(kGone)}},
        {"mirror without a shared mode",
         op::SetMirror{"DP-2", "Mirror Built-in display"},
         {false,
          "This display layout cannot be used: DELL U2720Q and Built-in display share no "
          "resolution, so one cannot mirror the other."}},
        {"mode label",
         op::SetModeLabel{"DP-2", "2560 × 1440 @ 59.951 Hz"},
         {true, std::string(kStaged)}},
        // Choices add up until applied: going back to the running mode changes the staged layout.
        {"mode label back to the running one",
         op::SetModeLabel{"DP-2", "3840 × 2160 @ 60 Hz"},
         {true, std::string(kStaged)}},
        {"orientation as it is",
         op::SetTransformLabel{"DP-2", "Landscape"},
         {true, std::string(kUnchanged)}},
        {"orientation",
         op::SetTransformLabel{"DP-2", "Portrait left"},
         {true, std::string(kStaged)}},
        {"profile as it is",
         op::SetColorProfileLabel{"DP-2", "System default"},
         {true, std::string(kUnchanged)}},
        {"profile", op::SetColorProfileLabel{"DP-2", "sRGB · srgb"}, {true, std::string(kStaged)}},
        {"enabled as it is", op::SetEnabled{"DP-2", true}, {true, std::string(kUnchanged)}},
        {"the panel off", op::SetEnabled{"eDP-1", false}, {true, std::string(kStaged)}},
        {"mode as it is",
         op::SetMode{"DP-2", {3840, 2160, 60000}},
         {true, std::string(kUnchanged)}},
        {"transform back to landscape",
         op::SetTransform{"DP-2", hw::OutputTransform::normal},
         {true, std::string(kStaged)}},
        {"HDR as it is", op::SetHdr{"DP-2", false}, {true, std::string(kUnchanged)}},
        {"HDR", op::SetHdr{"DP-2", true}, {true, std::string(kStaged)}},
        {"HDR where there is none",
         op::SetHdr{"eDP-1", true},
         {false, "HDR is not available for that output"}},
        {"VRR as it is", op::SetVrr{"eDP-1", false}, {true, std::string(kUnchanged)}},
        {"profile id back to the system default",
         op::SetColorProfile{"DP-2", std::nullopt},
         {true, std::string(kStaged)}},
        {"an unknown output", op::SetEnabled{"HDMI-9", true}, {false, std::string(kGone)}},
        {"an output with nothing attached",
         op::SetEnabled{"HDMI-A-1", true},
         {false, std::string(kGone)}},
        {"keep with nothing applied",
         op::Confirm{},
         {false, "There is no display transaction to keep."}},
        {"revert with nothing applied",
         op::Revert{},
         {false, "There is no display transaction to revert."}},
        {"apply",
         op::Apply{},
         {true,
          "Display configuration applied. Keep it within 15 seconds or it will be restored."}},
        {"keep", op::Confirm{}, {true, "Display changes kept."}},
        {"revert once kept",
         op::Revert{},
         {false,
          "Display configuration could not be reverted: the display change is no longer waiting "
          "to be kept"}},
        {"apply with nothing staged",
         op::Apply{},
         {false, "There are no staged display changes to apply."}},
    };
    run_cases(harness, cases);
    // Every staged choice went to the device together: HDR on DP-2, placed left of the panel,
    // and the panel off.
    const auto config = device_json(harness.fixture.home())["display"]["config"];
    EXPECT_EQ(config["DP-2"]["hdr"], true);
    EXPECT_EQ(config["DP-2"]["position"]["x"], -3840);
    EXPECT_EQ(config["eDP-1"]["enabled"], false);
    std::ifstream settings(harness.fixture.home().settings_file());
    const auto stored = nlohmann::json::parse(settings)["display"];
    EXPECT_EQ(stored["night_light"], true);
    EXPECT_EQ(stored["night_light_temperature"], 4500);
    EXPECT_EQ(stored["scale"], 1.25);
}

TEST(DisplayPane, AppliedLayoutsAreRevertedOrRejected) {
    DisplayHarness harness;
    harness.start();
    const Case cases[] = {
        {"stage",
         op::SetPosition{"DP-2", "Above of Built-in display"},
         {true, std::string(kStaged)}},
        {"apply",
         op::Apply{},
         {true,
          "Display configuration applied. Keep it within 15 seconds or it will be restored."}},
        {"revert", op::Revert{}, {true, "Display changes reverted."}},
        {"stage again",
         op::SetPosition{"DP-2", "Below of Built-in display"},
         {true, std::string(kStaged)}},
    };
    run_cases(harness, cases);
    EXPECT_FALSE(harness.pane().transaction()->deadline_ms == std::nullopt);
    EXPECT_EQ(device_json(harness.fixture.home())["display"]["config"]["DP-2"]["position"]["x"],
              1440);
    // The reverted mirror and position labels did not ride along: only "Below" is staged.
    EXPECT_EQ(harness.pane().staged()->outputs.at("DP-2").position, (hw::OutputPosition{0, 900}));

    change_device(
        [](mirn::sim_device::Json& doc) { doc["display"]["compositor_rejects"] = "No CRTC left"; });
    // A refused layout stays staged, to be tried again or thrown away.
    const Case rejected[] = {
        {"apply rejected", op::Apply{}, {false, "No CRTC left"}},
    };
    run_cases(harness, rejected);
    ASSERT_TRUE(harness.pane().staged().has_value());
    EXPECT_EQ(harness.pane().staged()->outputs.at("DP-2").position, (hw::OutputPosition{0, 900}));
    const Case discarded[] = {
        {"discarded", op::Discard{}, {true, "Staged display changes discarded."}},
        {"nothing staged after the discard",
         op::Apply{},
         {false, "There are no staged display changes to apply."}},
        {"discard with nothing staged", op::Discard{}, {true, "Staged display changes discarded."}},
    };
    run_cases(harness, discarded);
    EXPECT_EQ(harness.pane().transaction()->phase, hw::transaction_phase::kRejected);
    EXPECT_FALSE(harness.pane().staged().has_value());

    // The refusal went with the layout it refused: the next choice is a layout of its own.
    const Case next[] = {
        {"a new choice",
         op::SetPosition{"DP-2", "Left of Built-in display"},
         {true, std::string(kStaged)}},
    };
    run_cases(harness, next);
    harness.fixture.settle();
    EXPECT_TRUE(shows_text_beginning(harness.fixture.pane(), "The layout is staged, not active."));
    const auto apply = node_with_id(harness.fixture.pane(), "settings.display.apply");
    ASSERT_TRUE(apply.has_value());
    EXPECT_EQ(apply->label, "Apply");
    EXPECT_FALSE(shows_text_beginning(harness.fixture.pane(), "No CRTC left"));
}

// Another program moved a display while the applied layout waited for Keep, and the page read
// that before the next request came: the layout still waiting is no choice of the person's to
// stage again against the new reading, and each request is answered by its own outcome.
TEST(DisplayPane, AMoveByAnotherProgramWhileKeepWaitsIsNoStagedChange) {
    DisplayHarness harness;
    harness.start();
    const Case applied[] = {
        {"stage", op::SetPosition{"DP-2", "Left of Built-in display"}, {true, std::string(kStaged)}},
        {"apply",
         op::Apply{},
         {true,
          "Display configuration applied. Keep it within 15 seconds or it will be restored."}},
    };
    run_cases(harness, applied);
    // Each request comes after another program's move the page has read.
    const std::pair<std::int32_t, Case> after[] = {
        {2160, {"brightness", op::SetBrightness{0.4}, {true, "Brightness set to 40%."}}},
        {1080, {"revert", op::Revert{}, {true, "Display changes reverted."}}},
    };
    for (const auto& [y, request] : after) {
        change_device([y](mirn::sim_device::Json& doc) {
            doc["display"]["config"]["eDP-1"]["position"] = {{"x", 0}, {"y", y}};
        });
        ASSERT_TRUE(harness.fixture.settles_to([&] {
            return harness.pane().live_config().outputs.at("eDP-1").position ==
                   hw::OutputPosition{0, y};
        }));
        run_cases(harness, std::span(&request, 1));
    }
    EXPECT_FALSE(harness.pane().staged().has_value());
}

TEST(DisplayPane, TheCountdownFollowsAndTheRestoreReachesTheShownPage) {
    DisplayHarness harness;
    change_device([](mirn::sim_device::Json& doc) { doc["display"]["confirm_timeout_ms"] = 1500; });
    harness.start();
    ASSERT_EQ(harness.run(op::SetPosition{"DP-2", "Left of Built-in display"}),
              display_succeeded(op::SetPosition{"DP-2", "Left of Built-in display"}, kStaged));
    harness.fixture.save_frame("displays-pane-staged");
    const auto applied = harness.run(op::Apply{});
    EXPECT_EQ(applied, display_succeeded(op::Apply{},
                                         "Display configuration applied. Keep it "
                                         "within 2 seconds or it will be restored."));
    EXPECT_EQ(harness.pane().seconds_left(), 2U);
    harness.fixture.save_frame("displays-pane-keep");
    for (int i = 0; i < 300 && harness.pane().staged(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        harness.fixture.turn();
    }
    EXPECT_FALSE(harness.pane().staged().has_value());
    EXPECT_EQ(harness.pane().transaction()->phase, hw::transaction_phase::kReverted);
    EXPECT_EQ(harness.pane().live_config().outputs.at("DP-2").position,
              (hw::OutputPosition{1440, 0}));
    // Nobody pressed Revert: the page says why the layout went back, where Keep was.
    harness.fixture.settle();
    EXPECT_TRUE(shows_text_beginning(harness.fixture.pane(),
                                     "Display changes reverted: they were not kept in time."));
    harness.fixture.save_frame("displays-pane-reverted-unkept");
}

TEST(DisplayPane, TheWholePageWithAStagedAndAnAppliedLayout) {
    // Tall enough for the transaction and brightness cards below the outputs.
    DisplayHarness harness({1280, 2000});
    harness.start();
    ASSERT_EQ(
        describe(harness.run(op::SetPosition{"DP-2", "Left of Built-in display"})),
        describe(display_succeeded(op::SetPosition{"DP-2", "Left of Built-in display"}, kStaged)));
    harness.fixture.turn();
    harness.fixture.save_frame("displays-pane-whole-staged");
    ASSERT_TRUE(std::holds_alternative<operation_status::Succeeded>(harness.run(op::Apply{})));
    harness.fixture.turn();
    harness.fixture.save_frame("displays-pane-whole-keep");
}

TEST(DisplayPane, BrightnessAndPreferencesFailWithTheirTexts) {
    DisplayHarness harness;
    harness.options = [] {
        panes::displays::DisplaysPane::Options options;
        options.workers.start_brightness = false;
        options.save = [](const auto&) -> std::expected<void, std::string> {
            return std::unexpected(std::string("disk full"));
        };
        return options;
    };
    change_device(
        [](mirn::sim_device::Json& doc) { doc["display"]["ambient_light_sensor"] = false; });
    harness.start();
    mirn::log::CaptureForTesting log;
    const Case cases[] = {
        {"no worker",
         op::SetBrightness{0.3},
         {false, "Brightness worker is unavailable; the display was not changed."}},
        {"no sensor",
         op::SetAutoBrightness{true},
         {false,
          "Automatic brightness is unavailable because this device has no ambient-light sensor."}},
        {"switching off needs no sensor, but the save fails",
         op::SetAutoBrightness{false},
         {true, "Automatic brightness disabled."}},
        {"Night Light not saved, named by its switch",
         op::SetNightLight{true},
         {false, "\"Night light\" was not saved: disk full."}},
        {"scale not saved",
         op::SetScale{"150%"},
         {false, "Display preference could not be saved: disk full"}},
    };
    run_cases(harness, cases);
    // Nothing was stored: Night Light and the scale keep the values in force.
    EXPECT_FALSE(harness.pane().prefs().night_light);
    EXPECT_EQ(harness.pane().prefs().scale, 1.0);
    EXPECT_FALSE(log.events().empty());
    EXPECT_EQ(log.events().back().message, "failed to persist display prefs");
}

// A brightness that could not be read shows no slider at a level nobody reported, and a request
// for the level the pane would have guessed is carried to the device instead of answered as set.
// Once the device takes a level the slider is offered.
TEST(DisplayPane, ABrightnessNobodyReadIsSaidAndNotOffered) {
    DisplayHarness harness;
    change_device([](mirn::sim_device::Json& doc) {
        for (auto& output : doc["display"]["outputs"]) output["backlight"] = false;
    });
    harness.start();
    const std::string reason = "no display of this device has an adjustable backlight";
    EXPECT_EQ(harness.pane().brightness_failure(), reason);
    EXPECT_FALSE(node_with_id(harness.fixture.pane(), "display.brightness"));
    bool said = false;
    for (const std::string& text : page_texts(harness.fixture.pane())) {
        said = said || text == "Brightness could not be read: " + reason + ".";
    }
    EXPECT_TRUE(said);

    const op::SetBrightness guessed{0.5};
    const OperationStatus refused = harness.run(guessed);
    const auto* failed = std::get_if<operation_status::Failed>(&refused);
    ASSERT_NE(failed, nullptr) << describe(refused);
    EXPECT_TRUE(failed->message.starts_with("Brightness could not be changed: "))
        << failed->message;
    EXPECT_FALSE(node_with_id(harness.fixture.pane(), "display.brightness"));

    change_device(
        [](mirn::sim_device::Json& doc) { doc["display"]["outputs"][0]["backlight"] = true; });
    const op::SetBrightness level{0.4};
    EXPECT_EQ(harness.run(level), display_succeeded(level, "Brightness set to 40%."));
    EXPECT_FALSE(harness.pane().brightness_failure());
    harness.fixture.turn();
    const auto slider = node_with_id(harness.fixture.pane(), "display.brightness");
    ASSERT_TRUE(slider);
    EXPECT_TRUE(slider->enabled);
}

// Another program holds the preferences: the turn that takes the request returns with the
// change shown and the save waiting elsewhere; the request ends once the save has run. A scale
// that cannot be saved before the writer gives up goes back, with the reason.
TEST(DisplayPane, WhileAnotherProgramHoldsThePreferencesAChangeIsAnsweredOnceSaved) {
    using mirn::collab::ObjId;
    struct LockCase {
        const char* name;
        actions::DisplayOperation operation;
        bool freed;
        OperationStatus ended;
        bool night_light_stored;
        double scale_shown;
        const char* scale_label;
    };
    const std::string lock_refusal =
        "Display preference could not be saved: another program is changing the settings; try "
        "again in a moment";
    const LockCase cases[] = {
        {"Night Light, freed after a moment", op::SetNightLight{true}, true,
         display_succeeded(op::SetNightLight{true}, "Night Light turned on."), true, 1.0, "100%"},
        {"scale, freed after a moment", op::SetScale{"150%"}, true,
         display_succeeded(op::SetScale{"150%"}, "Display scale set to 150%."), true, 1.5,
         "150%"},
        {"scale, held past the wait", op::SetScale{"200%"}, false,
         display_failed(op::SetScale{"200%"}, lock_refusal), true, 1.5, "150%"},
    };
    DisplayHarness harness;
    harness.start();
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeldPreferencesLock other(harness.fixture.home().settings_file());
        ASSERT_TRUE(other.held());
        const DisplayPrefs stored_before = load_preferences().display;
        const OperationStatus handed = harness.fixture.hand(c.operation);
        EXPECT_TRUE(std::holds_alternative<operation_status::Running>(handed)) << describe(handed);
        EXPECT_EQ(load_preferences().display, stored_before) << "saved on the interface thread";
        if (c.freed) other.release_after(std::chrono::milliseconds(300));
        ASSERT_TRUE(turn_until_status_ends(harness.fixture));
        EXPECT_EQ(harness.fixture.cells().status.get(), c.ended)
            << describe(harness.fixture.cells().status.get());
        harness.fixture.cells().status.publish(operation_status::Idle{});
        other.release();
        harness.fixture.settle();
        const DisplayPrefs stored = load_preferences().display;
        EXPECT_EQ(stored.night_light, c.night_light_stored);
        EXPECT_EQ(stored.scale, c.scale_shown);
        EXPECT_EQ(harness.pane().prefs().scale, c.scale_shown);
        EXPECT_EQ(doc_text(harness.fixture.document(), ObjId::root(), "display.scale"),
                  c.scale_label);
    }
    // The reason stays on the page until the next success.
    EXPECT_EQ(harness.pane().problem(), lock_refusal);
    harness.fixture.save_frame("displays_lock_refused");
}

TEST(DisplayPane, ADeviceChangeKeepsThePreferencesShown) {
    DisplayHarness harness;
    harness.start();
    ASSERT_EQ(harness.run(op::SetNightLight{true}),
              display_succeeded(op::SetNightLight{true}, "Night Light turned on."));
    ASSERT_EQ(harness.run(op::SetBrightness{0.5}),
              display_succeeded(op::SetBrightness{0.5}, "Brightness set to 50%."));
    // Another device change, then the displays themselves.
    change_device([](mirn::sim_device::Json& doc) { doc["power"]["profile"] = "performance"; });
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    harness.fixture.turn();
    EXPECT_EQ(
        doc_bool(harness.fixture.document(), mirn::collab::ObjId::root(), "display.night_light"),
        kDocTrue);
    change_device([](mirn::sim_device::Json& doc) { doc["display"]["outputs"].erase(1); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The change is seen at a turn and read on the worker: the page has it some turns later.
    for (int turn = 0; turn < 200 && harness.pane().connected_outputs().size() != 1U; ++turn) {
        harness.fixture.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(harness.pane().connected_outputs().size(), 1U);
    EXPECT_EQ(
        doc_bool(harness.fixture.document(), mirn::collab::ObjId::root(), "display.night_light"),
        kDocTrue);
}

// On the simulated device the displays are read from the device's document, which the page
// follows: an idle page asks for no turn (it looked at the displays every second, on a worker
// each time), and another program's change of them still shows.
TEST(DisplayPane, AnIdlePageAsksForNoTurnAndStillFollowsTheDevice) {
    DisplayHarness harness;
    harness.start();
    harness.fixture.settle();
    ASSERT_EQ(harness.pane().connected_outputs().size(), 2U);
    EXPECT_FALSE(harness.pane().next_wake_deadline());
    change_device([](mirn::sim_device::Json& doc) { doc["display"]["outputs"].erase(1); });
    EXPECT_TRUE(harness.fixture.settles_to(
        [&] { return harness.pane().connected_outputs().size() == 1U; }));
    EXPECT_FALSE(harness.pane().next_wake_deadline());
}

// Another program changed Night Light's warmth: the list shows the stored label, and the next
// change made here keeps it.
TEST(DisplayPane, AWarmthChangedElsewhereShowsInTheListAndStays) {
    DisplayHarness harness;
    harness.start();
    const auto file = harness.fixture.home().settings_file();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << R"({"display": {"auto_brightness": false, "night_light": false,
                                             "night_light_temperature": 2800, "scale": 1.0}})";
    // The page reads the file again off the window's thread once it is written.
    for (int turn = 0;
         turn < 500 && doc_text(harness.fixture.document(), mirn::collab::ObjId::root(),
                                "display.night_light_temperature") != "Very warm \u00b7 2800 K";
         ++turn) {
        harness.fixture.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    harness.fixture.settle();
    EXPECT_EQ(doc_text(harness.fixture.document(), mirn::collab::ObjId::root(),
                       "display.night_light_temperature"),
              "Very warm \u00b7 2800 K");
    ASSERT_EQ(harness.run(op::SetNightLight{true}),
              display_succeeded(op::SetNightLight{true}, "Night Light turned on."));
    const DisplayPrefs stored = load_preferences().display;
    EXPECT_EQ(stored.night_light_temperature, 2800U);
    EXPECT_TRUE(stored.night_light);
}

TEST(DisplayPane, OneDisplayLeavesThePositionUnboundAndThePageWhole) {
    DisplayHarness harness;
    change_device([](mirn::sim_device::Json& doc) {
        doc["display"]["outputs"].erase(1);
        doc["display"]["config"].erase("DP-2");
    });
    mirn::log::CaptureForTesting log;
    harness.start();
    bool warned = false;
    for (const auto& event : log.events()) {
        warned =
            warned || event.message == "output position action is part of the resource contract";
    }
    EXPECT_TRUE(warned);
    // A list with no place to offer takes no press that would do nothing.
    const auto position = node_with_id(harness.fixture.pane(), "display.output.eDP-1.position");
    ASSERT_TRUE(position.has_value());
    EXPECT_FALSE(position->enabled);
    EXPECT_EQ(harness.run(op::SetPosition{"eDP-1", "Automatic"}),
              display_succeeded(op::SetPosition{"eDP-1", "Automatic"}, kUnchanged));
    harness.fixture.save_frame("displays-pane-one-display");
}

TEST(DisplayPane, ARefusedLayoutIsSaidOnThePageAndItsControlGoesBack) {
    DisplayHarness harness;
    harness.start();
    const std::string refused =
        "This display layout cannot be used: DELL U2720Q and Built-in display share no "
        "resolution, so one cannot mirror the other.";
    const DisplayOperation mirror = op::SetMirror{"DP-2", "Mirror Built-in display"};
    EXPECT_EQ(describe(harness.run(mirror)), describe(display_failed(mirror, refused)));
    harness.fixture.settle();
    EXPECT_EQ(harness.pane().problem(), refused);
    // Said under the control pressed, not at the top of the page.
    EXPECT_EQ(harness.pane().problem_place(), "display.output.DP-2.mirror");
    auto said_under = [&](std::string_view id, const std::string& text) {
        const auto control = node_with_id(harness.fixture.pane(), id);
        std::optional<mirn::toolkit::AccessibilityNode> said;
        for (const auto& node : page_nodes(harness.fixture.pane())) {
            if (node.label == text) said = node;
        }
        ASSERT_TRUE(control && said) << text;
        EXPECT_GE(said->bounds.y0, control->bounds.y1) << text;
        EXPECT_LT(said->bounds.y0, control->bounds.y1 + 40.0) << text;
    };
    said_under("display.output.DP-2.mirror", refused);
    EXPECT_EQ(doc_text(harness.fixture.document(), mirn::collab::ObjId::root(),
                       "display.output.DP-2.mirror"),
              "Extend workspace");
    harness.fixture.save_frame("displays-pane-refused-layout");

    // The next change that goes through clears it.
    EXPECT_EQ(harness.run(op::SetNightLight{true}),
              display_succeeded(op::SetNightLight{true}, "Night Light turned on."));
    EXPECT_EQ(harness.pane().problem(), std::nullopt);

    // So is a press the executor refused before the page could answer it.
    const mirn::actions::PressId press = panes::record_press(
        "settings.display-output:DP-2", "mode",
        panes::RecordedPress{"display.output.DP-2.mode", {}, 0.0,
                             std::string(harness.fixture.pane().type_name())});
    harness.fixture.pane().control_answered("settings.display-output:DP-2", "mode", press,
                                            "display mode is no longer supported by that output");
    harness.fixture.settle();
    said_under("display.output.DP-2.mode",
               "That was not done: display mode is no longer supported by that output.");
    EXPECT_FALSE(shows_text_beginning(harness.fixture.pane(), "That was not done") &&
                 page_texts(harness.fixture.pane()).front().starts_with("That was not done"));
}

// A display's choice is answered in words right under the control it was made in, whatever it
// came to: the staged layout's card stands at the page's foot, often below the window, and a
// choice the layout already holds changes nothing else on the page. The only primary display
// stays primary when its switch is turned off, and the switch says so, with nothing staged.
TEST(DisplayPane, EachChoiceOfADisplayIsAnsweredUnderItsControl) {
    DisplayHarness harness({1280, 2400});
    harness.start();
    struct Said {
        const char* name;
        DisplayOperation operation;
        std::string control;
        std::string text;
        bool staged;
    };
    const Said cases[] = {
        {"a layout staged", op::SetOutputScale{"DP-2", "100%"}, "display.output.DP-2.scale",
         std::string(kStaged), true},
        {"back to the layout in force", op::SetOutputScale{"DP-2", "150%"},
         "display.output.DP-2.scale", std::string(kUnchanged), false},
        {"the primary display's switch turned off", op::SetPrimary{"eDP-1", false},
         "display.output.eDP-1.primary",
         "Built-in display stays the primary display: turn on Primary display on another display "
         "to make that one primary instead.",
         false},
        {"Night Light", op::SetNightLight{true}, "display.night_light", "Night Light turned on.",
         false},
    };
    for (const Said& c : cases) {
        SCOPED_TRACE(c.name);
        const OperationStatus done = harness.run(c.operation);
        EXPECT_EQ(describe(done), describe(display_succeeded(c.operation, c.text)));
        harness.fixture.settle();
        EXPECT_EQ(harness.pane().staged().has_value(), c.staged);
        const auto control = node_with_id(harness.fixture.pane(), c.control);
        std::optional<mirn::toolkit::AccessibilityNode> said;
        for (const auto& node : page_nodes(harness.fixture.pane())) {
            if (node.label == c.text) said = node;
        }
        ASSERT_TRUE(control.has_value());
        ASSERT_TRUE(said.has_value()) << "not on the page: " << c.text;
        EXPECT_GE(said->bounds.y0, control->bounds.y1);
        EXPECT_LT(said->bounds.y0, control->bounds.y1 + 40.0);
    }
    EXPECT_EQ(
        doc_bool(harness.fixture.document(), mirn::collab::ObjId::root(), "display.output.eDP-1.primary"),
        kDocTrue);
}

// A press of the transaction card: the layout staged before it, different from the one in force
// then, applied or not, the button pressed and what the card says it came to.
struct CardPress {
    const char* name;
    const char* position;
    bool applied;
    const char* button;
    const char* said;
};
const CardPress kCardPresses[] = {
    {"Keep", "Above of Built-in display", true, "settings.display.keep", "Display changes kept."},
    {"Revert now", "Left of Built-in display", true, "settings.display.revert",
     "Display changes reverted."},
    {"Discard", "Left of Built-in display", false, "settings.display.discard",
     "Staged display changes discarded."},
};

// Stages (and applies) the layout the press answers, and settles.
void ready_card_for(DisplayHarness& harness, const CardPress& p) {
    ASSERT_TRUE(std::holds_alternative<operation_status::Succeeded>(
        harness.run(op::SetPosition{"DP-2", p.position})));
    if (p.applied) {
        ASSERT_TRUE(std::holds_alternative<operation_status::Succeeded>(harness.run(op::Apply{})));
    }
    harness.fixture.settle();
}

// Clicks the card's button through the action host and settles once the click is answered.
void press_card(DisplayHarness& harness, const CardPress& p) {
    const auto started = harness.fixture.activate(p.button, "click");
    auto outcome = started;
    for (int i = 0; i < 200 && outcome.state == mirn::ui::host::OutcomeState::Pending; ++i) {
        harness.fixture.settle();
        outcome = harness.fixture.poll(started);
    }
    ASSERT_EQ(outcome.state, mirn::ui::host::OutcomeState::Completed)
        << outcome.message.value_or("");
    harness.fixture.settle();
}

bool has_text(const mirn::toolkit::Widget& pane, std::string_view text) {
    for (const auto& node : page_nodes(pane)) {
        if (node.label == text) return true;
    }
    return false;
}

// What Keep, Revert now and Discard came to is said in the card where their buttons were, the
// first of them in the very row pressed: the card's new title far above the buttons was all
// that answered them, and the keyboard's holder said nothing of it. Nothing is staged after
// them: the answer that said a layout was staged, by the control that staged it, goes (where
// the page does not scroll, the card comes up by as much; in the window the view keeps the place
// pressed).
TEST(DisplayPane, TheTransactionCardSaysWhereItsButtonsWereWhatTheyCameTo) {
    DisplayHarness harness({1280, 2400});
    harness.start();
    for (const CardPress& p : kCardPresses) {
        SCOPED_TRACE(p.name);
        ASSERT_NO_FATAL_FAILURE(ready_card_for(harness, p));
        EXPECT_TRUE(has_text(harness.fixture.pane(), kStaged));
        // The card's first button (Apply or Keep) and the one pressed, below the card's title.
        const auto first = node_with_id(harness.fixture.pane(), p.applied
                                                                     ? "settings.display.keep"
                                                                     : "settings.display.apply");
        const auto pressed = node_with_id(harness.fixture.pane(), p.button);
        ASSERT_TRUE(first.has_value() && pressed.has_value());
        // What stands between the staged layout's answer and the card moves with the card.
        const auto between = node_with_id(harness.fixture.pane(), "display.output.DP-2.transform");
        ASSERT_TRUE(between.has_value());
        ASSERT_NO_FATAL_FAILURE(press_card(harness, p));
        const double moved =
            node_with_id(harness.fixture.pane(), "display.output.DP-2.transform")->bounds.y0 -
            between->bounds.y0;
        std::optional<mirn::toolkit::AccessibilityNode> said;
        for (const auto& node : page_nodes(harness.fixture.pane())) {
            if (node.label == p.said) said = node;
        }
        ASSERT_TRUE(said.has_value()) << "not on the page: " << p.said;
        EXPECT_GE(said->bounds.y0, first->bounds.y0 + moved - 1.0);
        EXPECT_LT(said->bounds.y0, pressed->bounds.y1 + moved);
        EXPECT_FALSE(has_text(harness.fixture.pane(), kStaged));
    }
}

// Keep, Revert now and Discard go with their press, and the next control of the page often stands
// below the window: the keyboard that pressed one goes to the card's answer built in its place,
// which is what a screen reader reads as it lands. It went back to the display's list far above,
// or on to Night light out of view, where a second Space turned it off unseen.
TEST(DisplayPane, TheKeyboardThatPressedTheCardGoesToItsAnswer) {
    DisplayHarness harness;
    harness.start();
    auto& focus = harness.fixture.driver().interaction().focus();
    for (const CardPress& p : kCardPresses) {
        SCOPED_TRACE(p.name);
        ASSERT_NO_FATAL_FAILURE(ready_card_for(harness, p));
        mirn::toolkit::Widget* button =
            mirn::ui::focus::focusable_with_id(harness.fixture.pane(), p.button);
        ASSERT_NE(button, nullptr);
        focus.focus(*button);
        harness.fixture.turn();
        ASSERT_NO_FATAL_FAILURE(press_card(harness, p));
        const mirn::toolkit::Widget* held = focus.focused();
        ASSERT_NE(held, nullptr) << "nothing holds the keyboard";
        const auto holder = held->accessibility();
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(holder->label, p.said) << held->id().value_or("");
    }
}

// Calls to a device that are answered only when the test lets them go; which threads asked is
// kept. The interface thread is answered at once, so that a pane that asks there fails the test
// rather than hanging it.
class HeldCalls {
  public:
    void wait_turn() const {
        std::unique_lock lock(mutex_);
        asked_.push_back(std::this_thread::get_id());
        if (std::this_thread::get_id() != interface_thread_) {
            let_go_.wait(lock, [&] { return released_; });
        }
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        let_go_.notify_all();
    }
    bool asked_on_the_interface_thread() const {
        std::lock_guard lock(mutex_);
        return std::ranges::find(asked_, interface_thread_) != asked_.end();
    }

  private:
    std::thread::id interface_thread_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    mutable std::condition_variable let_go_;
    mutable std::vector<std::thread::id> asked_;
    bool released_ = false;
};

// The device's displays, held.
class HeldDisplays final : public hw::DisplayBackend, public HeldCalls {
  public:
    explicit HeldDisplays(std::shared_ptr<const hw::DisplayBackend> device)
        : device_(std::move(device)) {}

    hw::DisplayHardwareSnapshot snapshot() const override {
        wait_turn();
        return device_->snapshot();
    }
    hw::DisplayConfig config() const override { return device_->config(); }

  private:
    std::shared_ptr<const hw::DisplayBackend> device_;
};

// A display server that takes its time never holds the window: the page opens saying it reads
// the displays, and shows them when they arrive.
TEST(DisplayPane, TheDisplaysAreReadOffTheInterfaceThread) {
    DisplayHarness harness;
    const auto held = std::make_shared<HeldDisplays>(hw::installed_display_backend());
    hw::install_display_backend(held);
    struct Restore {
        std::shared_ptr<HeldDisplays> held;
        ~Restore() {
            held->release();
            hw::install_display_backend(nullptr);
        }
    } restore{held};

    harness.fixture.rebuild_pane();
    harness.fixture.turn();
    EXPECT_FALSE(held->asked_on_the_interface_thread());
    EXPECT_TRUE(harness.pane().connected_outputs().empty());
    const auto reading = page_texts(harness.fixture.pane());
    EXPECT_NE(std::ranges::find(reading, "Reading the displays\u2026"), reading.end());
    EXPECT_EQ(std::ranges::find(reading, "No displays detected on this device."), reading.end());
    harness.fixture.save_frame("displays-pane-reading");

    held->release();
    harness.fixture.settle();
    EXPECT_EQ(harness.pane().connected_outputs().size(), 2U);
    EXPECT_FALSE(held->asked_on_the_interface_thread());
}

// The device's display transaction, held.
class HeldTransactions final : public hw::DisplayBackend, public HeldCalls {
  public:
    explicit HeldTransactions(std::shared_ptr<const hw::DisplayBackend> device)
        : device_(std::move(device)) {}

    hw::DisplayHardwareSnapshot snapshot() const override { return device_->snapshot(); }
    hw::DisplayConfig config() const override { return device_->config(); }
    std::optional<hw::DisplayTransaction> transaction() const override {
        wait_turn();
        return device_->transaction();
    }
    std::expected<void, std::string> request_transaction(
        const hw::DisplayConfig& config) const override {
        wait_turn();
        if (compositor_gone_) throw std::runtime_error("the compositor went away");
        return device_->request_transaction(config);
    }
    std::expected<void, std::string> confirm_transaction(std::uint64_t id) const override {
        wait_turn();
        return device_->confirm_transaction(id);
    }
    std::expected<void, std::string> revert_transaction(std::uint64_t id) const override {
        wait_turn();
        return device_->revert_transaction(id);
    }
    std::optional<std::filesystem::path> snapshot_path() const override {
        return device_->snapshot_path();
    }
    std::uint64_t generation() const override { return device_->generation(); }

    // A request throws, as a backend whose server vanished mid-call may.
    void lose_the_compositor() { compositor_gone_ = true; }

  private:
    std::shared_ptr<const hw::DisplayBackend> device_;
    std::atomic<bool> compositor_gone_ = false;
};

// Installs HeldTransactions over the device for the life of a test.
struct HeldTransactionsInstalled {
    std::shared_ptr<HeldTransactions> held =
        std::make_shared<HeldTransactions>(hw::installed_display_backend());
    HeldTransactionsInstalled() { hw::install_display_backend(held); }
    ~HeldTransactionsInstalled() {
        held->release();
        hw::install_display_backend(nullptr);
    }
};

// Hands `operation` and turns the window while the transaction is held: the request stays
// running and the window keeps turning.
OperationStatus hand_and_turn(DisplayHarness& harness, const DisplayOperation& operation) {
    const OperationStatus handed = harness.fixture.hand(operation);
    for (int turn = 0; turn < 30; ++turn) {
        harness.fixture.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return handed;
}

OperationStatus wait_for_end(DisplayHarness& harness) {
    for (int turn = 0; turn < 400 && std::holds_alternative<operation_status::Running>(
                                         harness.fixture.cells().status.get());
         ++turn) {
        harness.fixture.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return harness.fixture.cells().status.get();
}

// Apply, Keep and the record followed each second all wait on the device's lock, which a large
// device holds for seconds: the window goes on turning while they wait, and each request ends
// with the device's answer.
TEST(DisplayPane, TheTransactionIsCarriedOutAndFollowedOffTheInterfaceThread) {
    // Tall enough for the transaction card below the outputs.
    DisplayHarness harness({1280, 2000});
    harness.start();
    const DisplayOperation left = op::SetPosition{"DP-2", "Left of Built-in display"};
    ASSERT_EQ(describe(harness.run(left)), describe(display_succeeded(left, kStaged)));

    HeldTransactionsInstalled installed;
    EXPECT_TRUE(std::holds_alternative<operation_status::Running>(
        hand_and_turn(harness, op::Apply{})));
    EXPECT_TRUE(std::holds_alternative<operation_status::Running>(
        harness.fixture.cells().status.get()));
    harness.fixture.save_frame("displays-pane-applying");

    installed.held->release();
    EXPECT_EQ(describe(wait_for_end(harness)),
              describe(display_succeeded(op::Apply{},
                                         "Display configuration applied. Keep it within 15 "
                                         "seconds or it will be restored.")));
    harness.fixture.cells().status.publish(operation_status::Idle{});
    EXPECT_EQ(describe(harness.run(op::Confirm{})),
              describe(display_succeeded(op::Confirm{}, "Display changes kept.")));
    EXPECT_EQ(device_json(harness.fixture.home())["display"]["config"]["DP-2"]["position"]["x"],
              -2560);
    EXPECT_FALSE(installed.held->asked_on_the_interface_thread());
}

// A turn whose task stops without an answer still ends the request it carried, with the reason,
// and the page says so.
TEST(DisplayPane, ARequestWhoseTurnStopsFailsWithTheReason) {
    DisplayHarness harness;
    harness.start();
    const DisplayOperation left = op::SetPosition{"DP-2", "Left of Built-in display"};
    ASSERT_EQ(describe(harness.run(left)), describe(display_succeeded(left, kStaged)));

    HeldTransactionsInstalled installed;
    installed.held->lose_the_compositor();
    installed.held->release();
    const std::string failed =
        "Display configuration could not be staged: task failed: the compositor went away";
    EXPECT_EQ(describe(harness.run(op::Apply{})), describe(display_failed(op::Apply{}, failed)));
    harness.fixture.settle();
    EXPECT_EQ(harness.pane().problem(), failed);
}

}  // namespace
}  // namespace settings::testing
