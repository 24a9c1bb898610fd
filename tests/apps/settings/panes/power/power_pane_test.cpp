// The Power pane's state, sync and appliers, driven as the application drives it.
#include "panes/power/power_pane.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "log/capture.hpp"
#include "power_test_support.hpp"
#include "support/held_preferences_lock.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "sim_device/device_state.hpp"
#include "ui/controls/dropdown.hpp"
#include "ui/controls/toggle.hpp"

namespace settings::testing {
namespace {

namespace pw = actions::power;
using actions::PowerOperation;
using mirn::collab::ObjId;
using mirn::os_actions::power::PowerProfile;
using mirn::ui::host::OutcomeState;
using panes::power::PowerPane;

// Expected statuses carry power_key_of(op), so each comparison also checks which operation the
// status belongs to.
OperationStatus succeeded(const PowerOperation& op, std::string_view message) {
    return operation_status::Succeeded{power_key_of(op), std::string(message)};
}
OperationStatus failed(const PowerOperation& op, std::string_view message) {
    return operation_status::Failed{power_key_of(op), std::string(message)};
}

// Parsed afresh on each call, so each read sees the device's latest state.
nlohmann::json device(PowerPaneHarness& harness) {
    return nlohmann::json::parse(harness.fixture.home().device_document());
}

// Reads the settings file straight from disk and returns its "power" member. Parsing throws if the
// file is missing or malformed.
nlohmann::json stored_power(PowerPaneHarness& harness) {
    std::ifstream in(harness.fixture.home().settings_file());
    return nlohmann::json::parse(in)["power"];
}

std::optional<std::string> doc_value(PowerPaneHarness& harness, std::string_view key) {
    return doc_text(harness.fixture.document(), ObjId::root(), key);
}

// A dispatcher whose profile change does what the test says; nothing else is asked of it here.
class StandInDispatcher final : public mirn::os_actions::Dispatcher {
  public:
    using Result = std::expected<void, mirn::os_actions::Error>;
    // Only set_power_profile is routed to the given function. Every other call succeeds without
    // doing anything.
    explicit StandInDispatcher(std::function<Result()> profile) : profile_(std::move(profile)) {}

    Result set_brightness(float, float) override { return {}; }
    Result set_volume(float) override { return {}; }
    Result set_wifi(bool) override { return {}; }
    Result set_bluetooth(bool) override { return {}; }
    Result connect_bluetooth(const std::string&) override { return {}; }
    Result disconnect_bluetooth(const std::string&) override { return {}; }
    Result set_wired(bool) override { return {}; }
    Result set_airplane_mode(bool) override { return {}; }
    Result set_hotspot(bool) override { return {}; }
    Result set_mobile_broadband(bool) override { return {}; }
    Result set_vpn_connection(const std::string&, bool) override { return {}; }
    Result connect_wifi(const std::string&,
                        const std::optional<mirn::secret::SecretString>&) override {
        return {};
    }
    // The requested profile is ignored, and the outcome is whatever the test's function returns.
    Result set_power_profile(mirn::os_actions::power::PowerProfile) override { return profile_(); }
    Result toggle_mute() override { return {}; }
    Result set_mute(bool) override { return {}; }

  private:
    std::function<Result()> profile_;
};

// A profile change that waits until the test releases it.
struct HeldChange {
    // Three promise and future pairs mark the stages of one held call. `began`/`entered` show the
    // dispatcher has been reached, `release`/`released` block it until the test lets go, and
    // `done`/`returned` show the call has returned.
    std::promise<void> began;
    // Members initialise in declaration order, so each future is taken from the promise declared
    // just above it.
    std::future<void> entered = began.get_future();
    std::promise<void> release;
    // Shared, so the copy captured by the dispatcher's lambda can wait on it.
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> done;
    std::future<void> returned = done.get_future();
};

TEST(PowerProfiles, TheServiceReadingsBecomeTheStartingProfiles) {
    using Profiles = std::vector<PowerProfile>;
    using Current = std::expected<PowerProfile, std::string>;
    using Available = std::expected<Profiles, std::string>;
    struct Case {
        const char* name;
        Current current;
        Available available;
        panes::power::ProfileReading expected;
    };
    const Profiles all = {PowerProfile::PowerSaver, PowerProfile::Balanced,
                          PowerProfile::Performance};
    // Each expected reading is, in order, the current profile, the offered list, the notice and
    // whether the current profile is known. If the current profile is unread, it becomes the
    // list's first entry, or Balanced when there is no list. If the list is unread, it becomes
    // just the current profile. A current profile missing from the list is appended. The notice
    // joins both errors with "; ", prefixes the list's error with "capabilities: " and ends with a
    // period.
    const Case cases[] = {
        {"both read", PowerProfile::Performance, all, {PowerProfile::Performance, all, {}, true}},
        {"service down",
         std::unexpected("no service"),
         std::unexpected("timed out"),
         {PowerProfile::Balanced,
          {},
          "Power-profile service is unavailable: no service; capabilities: timed out.",
          false}},
        {"current unread",
         std::unexpected("no service"),
         Profiles{PowerProfile::Performance, PowerProfile::Balanced},
         {PowerProfile::Performance,
          {PowerProfile::Performance, PowerProfile::Balanced},
          "Power-profile service is unavailable: no service.",
          false}},
        {"list unread",
         PowerProfile::PowerSaver,
         std::unexpected("timed out"),
         {PowerProfile::PowerSaver,
          {PowerProfile::PowerSaver},
          "Power-profile service is unavailable: capabilities: timed out.",
          true}},
        {"a current profile the list lacks is appended",
         PowerProfile::Performance,
         Profiles{PowerProfile::Balanced},
         {PowerProfile::Performance,
          {PowerProfile::Balanced, PowerProfile::Performance},
          {},
          true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panes::power::resolve_profiles(c.current, c.available), c.expected) << c.name;
    }
}

// gtest builds a new fixture for each test, so no harness state carries over between tests.
class PowerPaneTest : public ::testing::Test {
  protected:
    PowerPaneHarness harness;
};

TEST_F(PowerPaneTest, EveryOperationEndsSucceededOrFailedEqualValuesIncluded) {
    harness.fixture.rebuild_pane();
    // The first request may arrive before the device has been read: it waits, then is answered.
    struct Case {
        PowerOperation op;
        const char* message;
    };
    // The same value twice, as with Performance, still ends Succeeded rather than being skipped as
    // unchanged. Per-profile suspend messages begin with the profile's lowercase name.
    const Case cases[] = {
        {pw::SetProfile{"Balanced"}, "Balanced is now active."},
        {pw::SetProfile{"Performance"}, "Performance is now active."},
        {pw::SetProfile{"Performance"}, "Performance is now active."},
        {pw::SetChargeLimit{100}, "hardware confirmed a 100% charge cap"},
        {pw::SetChargeLimit{80}, "hardware confirmed a 80% charge cap"},
        {pw::SetAutoSuspend{true}, "Automatic suspend preference saved."},
        {pw::SetAutoSuspend{false}, "Automatic suspend preference saved."},
        {pw::SetBlankTimeout{"10 minutes"}, "Screen blank timeout saved."},
        {pw::SetBlankTimeout{"Never"}, "Screen blank timeout saved."},
        {pw::SetLockTimeout{"5 minutes"}, "Automatic lock timeout saved."},
        {pw::SetLockTimeout{"1 minute"}, "Automatic lock timeout saved."},
        {pw::SetSuspendTimeout{"default", "15 minutes"}, "Suspend timeout saved."},
        {pw::SetSuspendTimeout{"default", "1 hour"}, "Suspend timeout saved."},
        {pw::SetSuspendTimeout{"saver", "10 minutes"}, "saver suspend timeout saved."},
        {pw::SetSuspendTimeout{"balanced", "Never"}, "balanced suspend timeout saved."},
        {pw::SetSuspendTimeout{"performance", "45 minutes"}, "performance suspend timeout saved."},
        {pw::SetLidAction{"Suspend"}, "Lid-close action saved."},
        {pw::SetLidAction{"Do nothing"}, "Lid-close action saved."},
        {pw::SetPowerKeyAction{"Lock screen"}, "Power-key action saved."},
        {pw::SetCriticalAction{"Suspend"}, "Critical-battery action saved."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(harness.run(c.op), succeeded(c.op, c.message));
    }
    // Only the last request of each kind counts: Performance for the profile and 80 for the cap.
    EXPECT_EQ(device(harness)["power"]["profile"], "performance");
    EXPECT_EQ(device(harness)["battery"]["charge_control"]["current"], 80);
    // Each member holds its last value. Labels are stored as minutes ("Never" → 0, "1 hour" → 60)
    // and actions under lowercase names ("Do nothing" → ignore, "Lock screen" → lock). The two
    // battery percentages, which no operation here touches, keep 15 and 5. No profile member
    // exists.
    const nlohmann::json expected = nlohmann::json::parse(R"({
        "auto_suspend": false, "suspend_minutes": 60, "saver_suspend_minutes": 10,
        "balanced_suspend_minutes": 0, "performance_suspend_minutes": 45, "blank_minutes": 0,
        "lock_minutes": 1, "lid_close_action": "ignore", "power_key_action": "lock",
        "low_battery_percent": 15, "critical_battery_percent": 5, "critical_action": "suspend"})");
    EXPECT_EQ(stored_power(harness), expected);
    // The profile is the device's, never a preference; the notices keep the last outcome.
    EXPECT_EQ(harness.pane().profile_notice(), "Performance is now active.");
    // The notice capitalises the status message and ends it with a period.
    EXPECT_EQ(harness.pane().charge_notice(), "Hardware confirmed a 80% charge cap.");
    EXPECT_EQ(harness.pane().reading()->battery.charge_limit, 80U);
}

TEST_F(PowerPaneTest, ACapThePanesCapabilityLacksFailsAndChangesNothing) {
    // Shared by all cases. Every refusal must come before the write, so the count stays zero.
    std::atomic<int> writes = 0;
    using Capability = std::expected<std::optional<mirn::os_actions::battery::ChargeCapability>,
                                     std::string>;
    struct Case {
        const char* name;
        Capability capability;
        const char* failure;
    };
    // 80 is not among the percentages 60 and 100 in the first case. All three cases end with the
    // same refusal, whatever the reason the cap is unusable.
    const Case cases[] = {
        {"80% against 60 and 100",
         mirn::os_actions::battery::ChargeCapability{
             {60, 100}, 100, mirn::os_actions::battery::ChargeControlKind::KernelStopOnly},
         "battery charge-cap control is unavailable on this device"},
        {"no capability at all", std::nullopt,
         "battery charge-cap control is unavailable on this device"},
        // The page says why the cap is not known; the refusal is the one for a missing cap.
        {"a capability that could not be read", std::unexpected("UPower did not answer in time"),
         "battery charge-cap control is unavailable on this device"},
    };
    for (const Case& c : cases) {
        // The factory is replaced per case, and start() builds the pane from it. The percentage
        // writer counts calls and would fail if reached.
        harness.options = [&] {
            PowerPane::Options options;
            change_supply(options.sources,
                          [capability = c.capability](panes::power::PowerSupply& supply) {
                              supply.capability = capability;
                          });
            options.sources.set_charge_limit = [&writes](std::uint32_t)
                -> std::expected<mirn::os_actions::battery::ChargeCapability, std::string> {
                ++writes;
                return std::unexpected("not expected");
            };
            return options;
        };
        harness.start();
        const PowerOperation op = pw::SetChargeLimit{80};
        EXPECT_EQ(harness.run(op), failed(op, c.failure)) << c.name;
        // The simulated device's cap is still 100 after the refusal.
        EXPECT_EQ(device(harness)["battery"]["charge_control"]["current"], 100) << c.name;
    }
    EXPECT_EQ(writes, 0);
}

// A cap that could not be read is unknown, not missing: the page says why instead of "Not
// supported by this hardware", and offers no control.
TEST_F(PowerPaneTest, ACapThatCouldNotBeReadSaysWhyAndOffersNoControl) {
    harness.options = [] {
        PowerPane::Options options;
        change_supply(options.sources, [](panes::power::PowerSupply& supply) {
            supply.capability = std::unexpected("UPower did not answer in time");
        });
        return options;
    };
    harness.start();
    const auto texts = harness.texts();
    // The "Charge cap" label is followed directly by its value text. The second check makes the
    // dereference of the next element valid.
    const auto cap = std::ranges::find(texts, "Charge cap");
    ASSERT_NE(cap, texts.end());
    ASSERT_NE(cap + 1, texts.end());
    EXPECT_EQ(*(cap + 1), "Unavailable");
    EXPECT_TRUE(shows(texts, "The charge cap could not be read: UPower did not answer in time."));
    EXPECT_FALSE(shows(texts, "Not supported by this hardware"));
    // No dropdown with the charge-limit id is built while the cap is unreadable.
    for (const auto* dropdown : widgets_of<mirn::ui::controls::Dropdown>(harness.fixture.pane())) {
        EXPECT_NE(dropdown->id(), "power.charge_limit");
    }
    // Only the existence of the saved picture is checked.
    EXPECT_TRUE(std::filesystem::exists(harness.fixture.save_frame("power_page_cap_unread")));
}

TEST_F(PowerPaneTest, WithoutTheStatusCellDocumentValuesApplyAsTheyAre) {
    std::vector<std::uint32_t> written;
    // Without the status cell, edits written into the document are applied directly instead of
    // going through operations.
    harness.attach_status = false;
    harness.options = [&] {
        PowerPane::Options options;
        change_supply(options.sources, [](panes::power::PowerSupply& supply) {
            supply.capability = mirn::os_actions::battery::ChargeCapability{
                {60, 100}, 100, mirn::os_actions::battery::ChargeControlKind::KernelStopOnly};
        });
        // Records each requested percentage and reports a capability whose current cap is that
        // percentage.
        options.sources.set_charge_limit = [&written](std::uint32_t percent)
            -> std::expected<mirn::os_actions::battery::ChargeCapability, std::string> {
            written.push_back(percent);
            return mirn::os_actions::battery::ChargeCapability{
                {60, 100}, percent, mirn::os_actions::battery::ChargeControlKind::KernelStopOnly};
        };
        return options;
    };
    harness.start();
    mirn::ui::controls::ControlDocument doc(harness.fixture.document());
    struct Case {
        const char* key;
        const char* value;
    };
    // None of these names a value of its table: nothing is applied.
    const Case ignored[] = {{"power.charge_limit", "80%"},  {"power.charge_limit", "100"},
                            {"power.charge_limit", "60 %"}, {"power.suspend", "1 minute"},
                            {"power.blank", "45 minutes"},  {"power.lid", "Hibernate"},
                            {"power.profile", "Turbo"}};
    // Each rejected value stays in the document as written, rather than being set back.
    for (const Case& c : ignored) {
        ASSERT_TRUE(doc.key(c.key).write_text(c.value));
        harness.fixture.settle();
        EXPECT_EQ(doc_value(harness, c.key), c.value) << c.key << " " << c.value;
    }
    // Nothing reached the hardware, the applied prefs are still the defaults, and no settings file
    // was created.
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(harness.pane().applied(), PowerPrefs{});
    EXPECT_FALSE(std::filesystem::exists(harness.fixture.home().settings_file()));

    // Both values are in their tables: 60% is among 60 and 100, and "45 minutes" is a suspend
    // label. One settle applies both, writing 60 once and storing 45.
    ASSERT_TRUE(doc.key("power.charge_limit").write_text("60%"));
    ASSERT_TRUE(doc.key("power.suspend").write_text("45 minutes"));
    harness.fixture.settle();
    EXPECT_EQ(written, std::vector<std::uint32_t>{60});
    EXPECT_EQ(harness.pane().applied().suspend_minutes, 45U);
    EXPECT_EQ(stored_power(harness)["suspend_minutes"], 45);
}

// With the status cell attached, an edit made without an operation is replaced by the applied
// values. lid goes back to Suspend and auto_suspend back to true, and the prefs stay at their
// defaults.
TEST_F(PowerPaneTest, ADocumentEditWithoutAnOperationIsReplacedByTheAppliedValue) {
    harness.start();
    mirn::ui::controls::ControlDocument doc(harness.fixture.document());
    ASSERT_TRUE(doc.key("power.lid").write_text("Do nothing"));
    ASSERT_TRUE(doc.key("power.auto_suspend").write_bool(false));
    harness.fixture.settle();
    EXPECT_EQ(doc_value(harness, "power.lid"), "Suspend");
    EXPECT_EQ(doc_bool(harness.fixture.document(), ObjId::root(), "power.auto_suspend"), kDocTrue);
    EXPECT_EQ(harness.pane().applied(), PowerPrefs{});
}

TEST_F(PowerPaneTest, ASuspendLabelFromTheIdleTableIsRefusedBeforeThePane) {
    harness.start();
    const PowerOperation op = pw::SetSuspendTimeout{"default", "1 minute"};
    EXPECT_EQ(harness.run(op),
              (OperationStatus(operation_status::Failed{{}, "unsupported suspend timeout"})));
    EXPECT_EQ(harness.pane().applied().suspend_minutes, 15U);
}

TEST_F(PowerPaneTest, AFailedSaveLeavesFileValueKeyAndDropdownAsTheyWere) {
    const std::string stored = R"({"version": 1, "power": {"blank_minutes": 10}})";
    std::filesystem::create_directories(harness.fixture.home().settings_file().parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // pane starts and reads it.
    std::ofstream(harness.fixture.home().settings_file()) << stored;
    harness.options = [] {
        PowerPane::Options options;
        options.save =
            [](const panes::power::PowerPrefsChange&) -> std::expected<PowerPrefs, std::string> {
            return std::unexpected("disk is full");
        };
        return options;
    };
    harness.start();
    // Capture starts after start(), so the count covers only the failed save.
    mirn::log::CaptureForTesting log;
    const PowerOperation op = pw::SetBlankTimeout{"Never"};
    EXPECT_EQ(harness.run(op), failed(op, "Power preference was not saved: disk is full"));
    EXPECT_EQ(read_text(harness.fixture.home().settings_file()), stored);
    EXPECT_EQ(harness.pane().applied().blank_minutes, 10U);
    EXPECT_EQ(doc_value(harness, "power.blank"), "10 minutes");
    const auto dropdowns = widgets_of<mirn::ui::controls::Dropdown>(harness.fixture.pane());
    const auto blank = std::ranges::find_if(dropdowns, [](const auto* d) {
        return d->id() == std::optional<std::string_view>("power.blank");
    });
    ASSERT_NE(blank, dropdowns.end());
    // The dropdown's selection is checked as well as the document key, because a failure must set
    // both back.
    EXPECT_EQ((*blank)->selected(), "10 minutes");
    EXPECT_EQ(log.count("failed to persist power prefs"), 1U);
    // The same request again is tried again, and succeeds once saving works.
    EXPECT_EQ(harness.run(op), failed(op, "Power preference was not saved: disk is full"));
}

// Another program holds the preferences: the turn that takes the request returns with the
// change shown and the save waiting elsewhere; the operation ends once the save has run, with the
// value stored when the lock comes free, and with the failure and the value set back when it
// stays held longer than the writer waits.
TEST_F(PowerPaneTest, WhileAnotherProgramHoldsThePreferencesTheSaveLandsOrFailsLater) {
    struct Case {
        const char* name;
        bool freed;
    };
    // Both cases share the harness, and start() rebuilds the pane for each. The settings file is
    // removed at the end of a case so the next one starts from defaults.
    for (const Case c : {Case{"freed after a moment", true}, Case{"held past the wait", false}}) {
        SCOPED_TRACE(c.name);
        harness.start();
        const auto before = harness.pane().applied().blank_minutes;
        const auto shown_before = doc_value(harness, "power.blank");
        ASSERT_NE(shown_before, "Never");
        HeldPreferencesLock other(harness.fixture.home().settings_file());
        // Taking the lock must succeed, or the case would not test a held store.
        ASSERT_TRUE(other.held());
        const PowerOperation op = pw::SetBlankTimeout{"Never"};
        // hand() returns while the save is still waiting on the lock. The pane already applies 0,
        // but the file still holds the earlier value.
        const OperationStatus handed = harness.fixture.hand(op);
        EXPECT_TRUE(std::holds_alternative<operation_status::Running>(handed))
            << ::testing::PrintToString(handed);
        EXPECT_EQ(harness.pane().applied().blank_minutes, 0U) << "shown at once";
        EXPECT_EQ(load_preferences().power.blank_minutes, before) << "saved on the interface thread";
        // In the freed case the lock goes after 300 ms. In the held case it is kept until the
        // writer gives up.
        if (c.freed) other.release_after(std::chrono::milliseconds(300));
        // Runs interface turns until the status leaves Running, and fails the assertion if it
        // never does.
        ASSERT_TRUE(turn_until_status_ends(harness.fixture));
        if (c.freed) {
            EXPECT_EQ(harness.fixture.cells().status.get(),
                      succeeded(op, "Screen blank timeout saved."));
            EXPECT_EQ(load_preferences().power.blank_minutes, 0U);
            EXPECT_EQ(doc_value(harness, "power.blank"), "Never");
        } else {
            EXPECT_EQ(harness.fixture.cells().status.get(),
                      failed(op, "Power preference was not saved: another program is changing "
                                 "the settings; try again in a moment"));
            EXPECT_EQ(harness.pane().applied().blank_minutes, before);
            EXPECT_EQ(doc_value(harness, "power.blank"), shown_before);
            // Releasing the lock after the failure does not replay the save, so the stored value
            // stays as it was.
            other.release();
            EXPECT_EQ(load_preferences().power.blank_minutes, before);
        }
        harness.fixture.settle();
        // Nothing is left pending once the operation has ended.
        EXPECT_TRUE(harness.fixture.idle());
        // The next case starts from the default again.
        std::filesystem::remove(harness.fixture.home().settings_file());
    }
}

TEST_F(PowerPaneTest, ASettingsPathTakenByAFolderFailsTheSave) {
    harness.start();
    // A directory at the settings file's path makes the write fail. The message's tail comes from
    // the system, so only its prefix is checked.
    std::filesystem::create_directories(harness.fixture.home().settings_file());
    const PowerOperation op = pw::SetLidAction{"Lock screen"};
    const OperationStatus status = harness.run(op);
    const auto* failure = std::get_if<operation_status::Failed>(&status);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->key, power_key_of(op));
    EXPECT_TRUE(failure->message.starts_with("Power preference was not saved: "))
        << failure->message;
    // lid keeps its default of Suspend in both the prefs and the document.
    EXPECT_EQ(harness.pane().applied().lid_close_action, PowerAction::Suspend);
    EXPECT_EQ(doc_value(harness, "power.lid"), "Suspend");
}

// Another program on the same home changed the section after this pane read it: a change here
// writes its own member, keeps the other program's, and the page shows what is stored.
TEST_F(PowerPaneTest, AChangeKeepsWhatAnotherProgramStoredMeanwhile) {
    harness.start();
    const auto file = harness.fixture.home().settings_file();
    std::filesystem::create_directories(file.parent_path());
    // A whole record: one its reader refuses shows the defaults, and a change then writes it whole.
    std::ofstream(file) << R"({"power": {"auto_suspend": true, "blank_minutes": 10,)"
                           R"( "lock_minutes": 1, "low_battery_percent": 20}})";
    const PowerOperation op = pw::SetBlankTimeout{"Never"};
    const OperationStatus first = harness.run(op);
    EXPECT_TRUE(std::holds_alternative<operation_status::Succeeded>(first))
        << ::testing::PrintToString(first);
    // The change merges into what is stored. blank becomes 0 from this request, while lock 1 and
    // low battery 20 come from the other program's write. The applied prefs and the page then
    // match the store.
    const PowerPrefs stored = load_preferences().power;
    EXPECT_EQ(stored.blank_minutes, 0U) << read_text(file);
    EXPECT_EQ(stored.lock_minutes, 1U);
    EXPECT_EQ(stored.low_battery_percent, 20U);
    EXPECT_EQ(harness.pane().applied(), stored);
    EXPECT_EQ(doc_value(harness, "power.lock"), "1 minute");

    // A request for what this pane last showed is weighed against the store, not answered as
    // unchanged while the document says otherwise.
    std::ofstream(file)
        << R"({"power": {"auto_suspend": true, "blank_minutes": 5, "lock_minutes": 1}})";
    // "Never" is what this pane last applied, but the file now says 5. The request is compared
    // with the store, so it saves 0 again.
    EXPECT_TRUE(std::holds_alternative<operation_status::Succeeded>(harness.run(op)));
    EXPECT_EQ(load_preferences().power.blank_minutes, 0U);
}

TEST_F(PowerPaneTest, AProfileTheDeviceDoesNotOfferOrRefusesIsSetBack) {
    mirn::log::CaptureForTesting log;
    // Only Power Saver and Balanced are offered, and every dispatch fails.
    harness.options = [] {
        PowerPane::Options options;
        options.sources.available_profiles =
            []() -> std::expected<std::vector<PowerProfile>, std::string> {
            return std::vector{PowerProfile::PowerSaver, PowerProfile::Balanced};
        };
        options.dispatcher = std::make_shared<StandInDispatcher>([] {
            return StandInDispatcher::Result(std::unexpected(
                mirn::os_actions::Error{mirn::os_actions::ErrorKind::Failed, "service refused"}));
        });
        return options;
    };
    harness.start();
    const PowerOperation performance = pw::SetProfile{"Performance"};
    // Performance is refused before dispatch because it is not offered, so the single dispatch
    // failure logged below comes from Power Saver. The notice names the profile, while the status
    // uses a general message.
    EXPECT_EQ(harness.run(performance),
              failed(performance, "Power profile is not supported by this device."));
    EXPECT_EQ(harness.pane().profile_notice(), "Performance is not supported by this device.");
    EXPECT_EQ(doc_value(harness, "power.profile"), "Balanced");

    const PowerOperation saver = pw::SetProfile{"Power Saver"};
    EXPECT_EQ(harness.run(saver),
              failed(saver, "Could not change the power profile: service refused"));
    EXPECT_EQ(harness.pane().profile_notice(),
              "Could not change the power profile: service refused");
    EXPECT_EQ(doc_value(harness, "power.profile"), "Balanced");
    // Both failures leave the current profile at Balanced, on the page and on the device.
    EXPECT_EQ(harness.pane().reading()->profiles.current, PowerProfile::Balanced);
    EXPECT_EQ(log.count("power pane dispatch failed"), 1U);
    EXPECT_EQ(device(harness)["power"]["profile"], "balanced");
}

TEST_F(PowerPaneTest, TheServiceDownShowsItsNoticeAndNoProfileControl) {
    harness.options = [] {
        PowerPane::Options options;
        options.sources.current_profile = []() -> std::expected<PowerProfile, std::string> {
            return std::unexpected("no service");
        };
        options.sources.available_profiles =
            []() -> std::expected<std::vector<PowerProfile>, std::string> {
            return std::unexpected("timed out");
        };
        return options;
    };
    harness.start();
    // Both readings failed, so the current profile falls back to Balanced.
    EXPECT_EQ(harness.pane().reading()->profiles.current, PowerProfile::Balanced);
    const auto texts = harness.texts();
    const auto row = std::ranges::find(texts, "Power-profile service unavailable");
    ASSERT_NE(row, texts.end());
    // The explanation, then the notice.
    ASSERT_GE(texts.end() - row, 3);
    EXPECT_TRUE(row[1].starts_with("Only modes supported by this device are shown."));
    EXPECT_EQ(row[2], "Power-profile service is unavailable: no service; capabilities: timed out.");
}

// The service lists its profiles but not which one is active: no profile is shown as chosen,
// the list cannot be pressed, and a request for the list's first is carried to the device rather
// than answered as already set. Once a change is confirmed the list is offered.
TEST_F(PowerPaneTest, AnActiveProfileNobodyReportedIsNeitherShownNorTakenAsSet) {
    harness.options = [] {
        PowerPane::Options options;
        options.sources.current_profile = []() -> std::expected<PowerProfile, std::string> {
            return std::unexpected("an unknown active profile \"turbo\"");
        };
        options.sources.available_profiles =
            []() -> std::expected<std::vector<PowerProfile>, std::string> {
            return std::vector{PowerProfile::PowerSaver, PowerProfile::Balanced};
        };
        return options;
    };
    harness.start();
    // The list was read but the active profile was not, so no profile counts as known.
    EXPECT_FALSE(harness.pane().reading()->profiles.current_known);
    EXPECT_EQ(doc_value(harness, "power.profile"), "");
    // Searched afresh on each use, because the controls may be rebuilt after a change.
    const auto profile_list = [&]() -> const mirn::ui::controls::Dropdown* {
        for (const auto* list : widgets_of<mirn::ui::controls::Dropdown>(harness.fixture.pane())) {
            if (list->id() == "power.profile") return list;
        }
        return nullptr;
    };
    ASSERT_NE(profile_list(), nullptr);
    EXPECT_FALSE(profile_list()->enabled_flag());
    EXPECT_TRUE(
        shows(harness.texts(),
              "Power-profile service is unavailable: an unknown active profile \"turbo\"."));
    harness.fixture.save_frame("power_pane_profile_unread");

    const PowerOperation saver = pw::SetProfile{"Power Saver"};
    // Power Saver is the list's first entry. It is dispatched rather than treated as already set,
    // and its success makes the profile known and enables the list.
    EXPECT_EQ(harness.run(saver), succeeded(saver, "Power Saver is now active."));
    EXPECT_EQ(device(harness)["power"]["profile"], "power-saver");
    EXPECT_TRUE(harness.pane().reading()->profiles.current_known);
    EXPECT_EQ(doc_value(harness, "power.profile"), "Power Saver");
    ASSERT_NE(profile_list(), nullptr);
    EXPECT_TRUE(profile_list()->enabled_flag());
}

TEST_F(PowerPaneTest, WhatAPersonPicksOnThePageReachesTheDeviceAndTheSettings) {
    harness.start();
    struct Case {
        const char* id;
        const char* value;
    };
    const Case picks[] = {{"power.profile", "Power Saver"},
                          {"power.lid", "Do nothing"},
                          {"power.blank", "30 minutes"},
                          {"power.charge_limit", "60%"}};
    for (const Case& pick : picks) {
        // A "set-value" activation is answered Pending at once and ends only after the pane
        // settles.
        const auto pressed = harness.fixture.activate(pick.id, "set-value", pick.value);
        ASSERT_EQ(pressed.state, OutcomeState::Pending) << pick.id << pressed.message.value_or("");
        // Nobody holds the settings: the control waiting says nothing of another program.
        std::string waits;
        for (const auto* control : widgets_of<mirn::toolkit::Widget>(harness.fixture.pane())) {
            // The control's accessibility description is where a waiting control would mention
            // another program.
            if (auto node = control->accessibility(); node && node->id == pick.id) {
                waits = node->description.value_or("");
            }
        }
        EXPECT_EQ(waits.find("another program"), std::string::npos) << pick.id << ": " << waits;
        harness.fixture.settle();
        const auto ended = harness.fixture.poll(pressed);
        EXPECT_EQ(ended.state, OutcomeState::Completed) << pick.id << ended.message.value_or("");
        EXPECT_EQ(doc_value(harness, pick.id), pick.value);
    }
    // A click flips auto_suspend from its default of true, which the stored false below confirms.
    const auto toggled = harness.fixture.activate("power.auto_suspend", "click");
    ASSERT_EQ(toggled.state, OutcomeState::Pending);
    harness.fixture.settle();
    EXPECT_EQ(harness.fixture.poll(toggled).state, OutcomeState::Completed);

    EXPECT_EQ(device(harness)["power"]["profile"], "power-saver");
    EXPECT_EQ(device(harness)["battery"]["charge_control"]["current"], 60);
    const nlohmann::json stored = stored_power(harness);
    EXPECT_EQ(stored["lid_close_action"], "ignore");
    EXPECT_EQ(stored["blank_minutes"], 30);
    EXPECT_EQ(stored["auto_suspend"], false);
}

TEST_F(PowerPaneTest, APressOnThePageReportsAChangeOfPowerPreferencesOnce) {
    harness.start();
    // No context exists before any press.
    EXPECT_EQ(harness.pane().action_context(), std::nullopt);
    const auto toggles = widgets_of<mirn::ui::controls::Toggle>(harness.fixture.pane());
    ASSERT_EQ(toggles.size(), 1U);
    const mirn::toolkit::Rect box = toggles[0]->get_rect();
    // The press and release land in the centre of the only toggle, computed from its rectangle's
    // corners.
    const mirn::toolkit::Point centre{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    harness.fixture.driver().handle_event(mirn::toolkit::PointerPressed{.position = centre}, 1.0);
    harness.fixture.driver().handle_event(mirn::toolkit::PointerReleased{.position = centre}, 1.0);
    const auto context = harness.pane().action_context();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->resource_id, "settings.preference:power");
    EXPECT_EQ(context->resource_kind, "settings.preference-pane");
    EXPECT_EQ(context->title, "Power");
    EXPECT_EQ(context->summary, "Change power preferences");
    // The context is handed out once, and a second read finds it cleared.
    EXPECT_EQ(harness.pane().action_context(), std::nullopt);
    harness.fixture.settle();
    EXPECT_FALSE(harness.pane().applied().auto_suspend);
}

TEST_F(PowerPaneTest, ARequestInHandWhenThePaneIsDroppedFails) {
    // Shared between the test and the dispatcher's lambda, so it outlives the pane that is dropped
    // below.
    auto held = std::make_shared<HeldChange>();
    auto dispatcher = std::make_shared<StandInDispatcher>([held] {
        held->began.set_value();
        held->released.wait();
        held->done.set_value();
        return StandInDispatcher::Result();
    });
    harness.options = [dispatcher] {
        PowerPane::Options options;
        options.dispatcher = dispatcher;
        return options;
    };
    harness.start();
    const PowerOperation op = pw::SetProfile{"Performance"};
    EXPECT_EQ(harness.fixture.hand(op),
              (OperationStatus(operation_status::Running{power_key_of(op)})));
    // Waits, for at most 5 seconds, until the dispatcher is inside the call, so the pane is
    // dropped while the change is in flight.
    ASSERT_EQ(held->entered.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    harness.fixture.drop_pane();
    EXPECT_EQ(harness.fixture.cells().status.get(),
              failed(op, "the settings page closed before the operation finished"));
    // The change already on its way ends on its own; its late answer changes nothing.
    held->release.set_value();
    ASSERT_EQ(held->returned.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Gives a late completion time to land before the status is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(harness.fixture.cells().status.get(),
              failed(op, "the settings page closed before the operation finished"));
}

}  // namespace
}  // namespace settings::testing
