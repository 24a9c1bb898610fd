// The Bluetooth pane on a fake backend: what each handed-over operation ends as and says, the
// gate on the person's presses, forgetting in two presses, and the pairing worker.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bluetooth_harness.hpp"
#include "panes/bluetooth/bluetooth_messages.hpp"
#include "panes/bluetooth/bluetooth_view.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::testing {
namespace {

namespace msg = panes::bluetooth::msg;
using panes::bluetooth::device_control_path;
using panes::bluetooth::device_key;

// The three fixtures play fixed roles below: Headphones is the device the disconnect cases act on,
// Keyboard is the one connected, forgotten, trusted and renamed, and Speaker is the one paired.
const BluetoothDevice kHeadphones = fake_device("dev_AA", "Headphones", true, true);
const BluetoothDevice kKeyboard = fake_device("dev_BB", "Keyboard", true, false);
const BluetoothDevice kSpeaker = fake_device("dev_CC", "Speaker", false, false);
// No device in three_devices() has this path, so an operation naming it ends failed with
// "Bluetooth device is no longer available" and leaves the status line empty.
const std::string kGone = "/org/bluez/hci0/dev_ZZ";

// A fresh vector on each call, so every harness starts from the same three devices whatever an
// earlier case did to its copy.
std::vector<BluetoothDevice> three_devices() { return {kHeadphones, kKeyboard, kSpeaker}; }

// One row per handed operation: setup changes the fake before the pane is rebuilt, and succeeded
// chooses whether the expected final status comes from succeeded() or failed().
struct ReportCase {
    std::string name;
    std::function<void(FakeBluetoothBackend&)> setup;
    BluetoothOperation operation;
    // The pane's status line afterwards; none when it stays empty.
    std::optional<std::string> status;
    // Picks the helper that builds the expected OperationStatus; reported is the text passed to
    // that helper in either case.
    bool succeeded;
    std::string reported;
    // Only the two pairing-thread rows at the end override this, with refused and dropped.
    Starting starting = Starting::inline_;
};

// Leaves the fake as the harness built it.
void no_setup(FakeBluetoothBackend&) {}
// Both strings are captured by value so the lambda still holds them when it runs inside the loop.
// The error is stored under the operation's name, and the rows show it coming back verbatim after
// the colon, as "adapter busy" does in "Could not change Bluetooth power: adapter busy".
auto failing(std::string op, std::string error) {
    return [op, error](FakeBluetoothBackend& fake) { fake.failures[op] = error; };
}

// The rows pin both wordings. The status line and the report can differ: for discovery and refresh
// failures the report adds "Bluetooth", and forget adds "Pair it again to reconnect." only on the
// status line. A power change that matches the adapter already ("already on", "already off") still
// reports enabled or disabled but leaves the status line empty. StartScan toggles, so when the
// fake is already scanning it stops discovery. A pair_answer holding a reason counts as success
// with a connect failure, while std::unexpected is a pairing failure.
TEST(BluetoothPane, EveryHandedOperationEndsWithItsStatusAndReport) {
    // The suffix shared by every pairing failure, whether the backend refused, the thread could
    // not start, or the channel closed.
    const std::string pair_again = "Check that it is awake and in pairing mode, then retry.";
    const std::vector<ReportCase> cases = {
        {"power off", no_setup, bt::SetPowered{false}, "Bluetooth is off.", true,
         "Bluetooth disabled."},
        {"power on", [](auto& f) { f.powered = false; }, bt::SetPowered{true}, "Bluetooth is on.",
         true, "Bluetooth enabled."},
        {"power failure", failing("set_powered", "adapter busy"), bt::SetPowered{false},
         "Could not change Bluetooth power: adapter busy", false,
         "Could not change Bluetooth power: adapter busy"},
        {"power already on", no_setup, bt::SetPowered{true}, std::nullopt, true,
         "Bluetooth enabled."},
        {"power already off", [](auto& f) { f.powered = false; }, bt::SetPowered{false},
         std::nullopt, true, "Bluetooth disabled."},
        {"discovery starts", no_setup, bt::StartScan{},
         "Discovery started. Use Refresh as devices wake up.", true,
         "Bluetooth discovery started."},
        {"discovery stops while discovering", [](auto& f) { f.scanning = true; }, bt::StartScan{},
         "Discovery stopped.", true, "Bluetooth discovery stopped."},
        {"discovery failure", failing("start_scan", "not ready"), bt::StartScan{},
         "Could not change discovery: not ready", false,
         "Could not change Bluetooth discovery: not ready"},
        {"refresh", no_setup, bt::Refresh{}, "Bluetooth devices refreshed.", true,
         "Bluetooth devices refreshed."},
        {"refresh failure", failing("devices", "bus gone"), bt::Refresh{},
         "Could not refresh devices: bus gone", false,
         "Could not refresh Bluetooth devices: bus gone"},
        {"connect", no_setup, bt::Connect{kKeyboard.path}, "Connected Keyboard.", true,
         "Connected Keyboard."},
        {"connect failure", failing("connect", "out of range"), bt::Connect{kKeyboard.path},
         "Could not connect Keyboard: out of range. Check that it is awake and in range, then "
         "retry.",
         false,
         "Could not connect Keyboard: out of range. Check that it is awake and in range, then "
         "retry."},
        {"disconnect", no_setup, bt::Disconnect{kHeadphones.path}, "Disconnected Headphones.", true,
         "Disconnected Headphones."},
        {"disconnect failure", failing("disconnect", "link lost"), bt::Disconnect{kHeadphones.path},
         "Could not disconnect Headphones: link lost. Check that it is awake and in range, then "
         "retry.",
         false,
         "Could not disconnect Headphones: link lost. Check that it is awake and in range, then "
         "retry."},
        {"forget at once", no_setup, bt::Forget{kKeyboard.path},
         "Forgot Keyboard. Pair it again to reconnect.", true, "Forgot Keyboard."},
        {"forget failure", failing("forget", "busy"), bt::Forget{kKeyboard.path},
         "Could not forget Keyboard: busy", false, "Could not forget Keyboard: busy"},
        {"device no longer listed", no_setup, bt::Connect{kGone}, std::nullopt, false,
         "Bluetooth device is no longer available"},
        {"forget of a device no longer listed", no_setup, bt::Forget{kGone}, std::nullopt, false,
         "Bluetooth device is no longer available"},
        {"paired and connected", no_setup, bt::Pair{kSpeaker.path},
         "Speaker is paired and connected.", true, "Speaker is paired and connected."},
        {"paired, not connected",
         [](auto& f) { f.pair_answer = std::optional<std::string>("no audio profile"); },
         bt::Pair{kSpeaker.path},
         "Speaker paired, but did not connect: no audio profile. Use Connect to retry.", true,
         "Speaker paired, but did not connect: no audio profile. Use Connect to retry."},
        {"pairing failure",
         [](auto& f) { f.pair_answer = std::unexpected(std::string("no answer")); },
         bt::Pair{kSpeaker.path}, "Could not pair Speaker: no answer. " + pair_again, false,
         "Could not pair Speaker: no answer. " + pair_again},
        {"pairing thread cannot start", no_setup, bt::Pair{kSpeaker.path},
         "Could not pair Speaker: " + std::string(kThreadRefused) + ". " + pair_again, false,
         "Could not pair Speaker: " + std::string(kThreadRefused) + ". " + pair_again,
         Starting::refused},
        {"pairing channel closed unanswered", no_setup, bt::Pair{kSpeaker.path},
         "Could not pair Speaker: the pairing ended without an answer. " + pair_again, false,
         "Could not pair Speaker: the pairing ended without an answer. " + pair_again,
         Starting::dropped},
    };
    // Each row gets its own harness, so a failure or a power change set up for one row cannot
    // reach the next.
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        // c.starting governs how the pairing worker starts: inline_, refused (it never starts) or
        // dropped (its channel closes before an answer).
        BluetoothHarness harness(three_devices(), c.starting);
        // Setup runs before the rebuild and settle, so the pane's starting state already reflects
        // it; the "power on" row, for example, begins with the adapter off.
        c.setup(*harness.backend);
        harness.fixture.rebuild_pane();
        harness.fixture.settle();
        // hand returns the operation's final OperationStatus once the pane has ended it.
        const OperationStatus ended = harness.hand(c.operation);
        EXPECT_EQ(ended, c.succeeded ? succeeded(c.operation, c.reported)
                                     : failed(c.operation, c.reported));
        // Comparing optionals makes nullopt mean the status line was never set, not that it was
        // set to an empty string.
        EXPECT_EQ(harness.pane->state().status, c.status);
        // No outcome may leave a pairing marked as running, including a worker that never started
        // or never answered.
        EXPECT_FALSE(harness.pane->state().pairing_device);
    }
}

TEST(BluetoothPane, ChangesReachTheStateAndTheDocument) {
    BluetoothHarness harness(three_devices(), Starting::inline_);
    // A change must show in two places: the pane's state and the document flag the power switch
    // reads.
    harness.hand(bt::SetPowered{false});
    EXPECT_FALSE(harness.pane->state().powered);
    EXPECT_EQ(
        panes::bluetooth::read_flag(harness.fixture.document(), panes::bluetooth::kEnabledKey),
        false);
    harness.hand(bt::Connect{kKeyboard.path});
    EXPECT_TRUE(harness.pane->state().find(kKeyboard.path)->connected);
    harness.hand(bt::Pair{kSpeaker.path});
    // Only the call is checked here, since the outcome of pairing is covered by the table above.
    EXPECT_TRUE(harness.called("pair " + kSpeaker.path));
    // The press entries the operations wrote are consumed.
    EXPECT_EQ(harness.entry(kKeyboard, "connect"), false);
    EXPECT_EQ(harness.entry(kSpeaker, "pair"), false);
}

// The fake starts powered, so a refused power-off must leave the switch flag at true rather than
// at the false that was asked for.
TEST(BluetoothPane, AFailedPowerChangePutsTheSwitchBackToTheAdaptersState) {
    BluetoothHarness harness(three_devices());
    harness.backend->failures["set_powered"] = "adapter busy";
    harness.hand(bt::SetPowered{false});
    EXPECT_EQ(
        panes::bluetooth::read_flag(harness.fixture.document(), panes::bluetooth::kEnabledKey),
        true);
}

// Connect, disconnect, pair, scan, refresh and the power switch act only when an operation
// carrying them is Running. Pressed while idle, they are reset in the document with no backend
// call, and the enabled flag is put back to the adapter's true.
TEST(BluetoothPane, WhileNoBluetoothOperationRunsOnlyThePressesWithoutOneAct) {
    BluetoothHarness harness(three_devices());
    // Idle: presses that an operation carries are reset without a call.
    harness.press(kKeyboard, "connect");
    harness.press(kHeadphones, "disconnect");
    harness.press(kSpeaker, "pair");
    panes::bluetooth::write_flag(harness.fixture.document(), panes::bluetooth::kScanKey, true);
    panes::bluetooth::write_flag(harness.fixture.document(), panes::bluetooth::kRefreshKey, true);
    panes::bluetooth::write_flag(harness.fixture.document(), panes::bluetooth::kEnabledKey, false);
    harness.fixture.settle();
    EXPECT_FALSE(harness.called("connect"));
    EXPECT_FALSE(harness.called("disconnect"));
    EXPECT_FALSE(harness.called("pair"));
    EXPECT_FALSE(harness.called("start_scan"));
    EXPECT_FALSE(harness.called("set_powered"));
    EXPECT_EQ(harness.entry(kKeyboard, "connect"), false);
    EXPECT_EQ(harness.entry(kSpeaker, "pair"), false);
    EXPECT_EQ(panes::bluetooth::read_flag(harness.fixture.document(), panes::bluetooth::kScanKey),
              false);
    EXPECT_EQ(
        panes::bluetooth::read_flag(harness.fixture.document(), panes::bluetooth::kEnabledKey),
        true);
    // A stale press is not run later by an unrelated operation.
    harness.hand(bt::Refresh{});
    EXPECT_FALSE(harness.called("connect"));

    // Details, trust, rename and cancel act whenever pressed.
    harness.press(kKeyboard, "details");
    panes::bluetooth::write_flag(harness.fixture.document(),
                                 device_control_path(kKeyboard.path, "trusted"), true);
    // The alias field is filled before rename is pressed, because rename sends whatever text the
    // field holds at that moment.
    mirn::ui::controls::ControlDocument(harness.fixture.document())
        .key(device_control_path(kKeyboard.path, "alias"))
        .write_text("Desk keys");
    harness.press(kKeyboard, "rename");
    harness.press(kHeadphones, "cancel");
    harness.fixture.settle();
    EXPECT_EQ(harness.pane->state().expanded_device, kKeyboard.path);
    EXPECT_TRUE(harness.called("set_trusted " + kKeyboard.path));
    EXPECT_TRUE(harness.called("set_alias " + kKeyboard.path));
    EXPECT_TRUE(harness.called("cancel_pairing " + kHeadphones.path));
}

// Every call waits on the system, so none runs on the UI thread: not the first read, not an
// operation, not a person's press, not the read after a change.
TEST(BluetoothPane, NoCallOfTheSystemRunsOnTheUiThread) {
    // The hand, press and settle sequence covers every path the pane has into the backend,
    // including the reads that follow each change.
    BluetoothHarness harness(three_devices());
    harness.hand(bt::SetPowered{false});
    harness.hand(bt::StartScan{});
    harness.hand(bt::Refresh{});
    harness.hand(bt::Connect{kKeyboard.path});
    harness.hand(bt::Pair{kSpeaker.path});
    harness.hand(bt::Forget{kHeadphones.path});
    harness.press(kKeyboard, "details");
    harness.fixture.settle();
    // Details is pressed and settled first, so the trusted, rename and cancel controls are pressed
    // on an expanded device.
    harness.press(kKeyboard, "trusted");
    mirn::ui::controls::ControlDocument(harness.fixture.document())
        .key(device_control_path(kKeyboard.path, "alias"))
        .write_text("Desk keys");
    harness.press(kKeyboard, "rename");
    harness.press(kKeyboard, "cancel");
    harness.fixture.settle();
    EXPECT_TRUE(harness.called("set_trusted " + kKeyboard.path));
    EXPECT_TRUE(harness.called("set_alias " + kKeyboard.path));
    EXPECT_TRUE(harness.called("cancel_pairing " + kKeyboard.path));
    EXPECT_TRUE(harness.called("forget " + kHeadphones.path));
    // The fake records the thread of every call, so any single call made on the test's own thread,
    // which runs the UI, fails this check.
    EXPECT_FALSE(harness.backend->called_on(std::this_thread::get_id()));
}

// Publishing Running with the connect operation's key directly, without hand, shows that the gate
// compares keys: the matching press goes through and ends the operation as succeeded.
TEST(BluetoothPane, APressActsWhileItsOperationRuns) {
    BluetoothHarness harness(three_devices());
    const BluetoothOperation connect = bt::Connect{kKeyboard.path};
    harness.fixture.cells().status.publish(operation_status::Running{key_of(connect)});
    harness.press(kKeyboard, "connect");
    harness.fixture.settle();
    EXPECT_TRUE(harness.called("connect " + kKeyboard.path));
    EXPECT_EQ(harness.fixture.cells().status.get(), succeeded(connect, "Connected Keyboard."));
}

// Forget takes two steps. The first press marks the device pending and asks for confirmation, and
// a press on another device moves the pending mark to that device.
TEST(BluetoothPane, ForgetAsksFirstMovesToAnotherDeviceAndPerformsOnConfirmation) {
    BluetoothHarness harness(three_devices());
    harness.press(kHeadphones, "forget");
    harness.fixture.settle();
    EXPECT_EQ(harness.pane->state().forget_pending, kHeadphones.path);
    EXPECT_EQ(harness.pane->state().status, "Forget Headphones? This removes its bond and keys.");
    harness.press(kKeyboard, "forget");
    harness.fixture.settle();
    EXPECT_EQ(harness.pane->state().forget_pending, kKeyboard.path);
    EXPECT_EQ(harness.pane->state().status, "Forget Keyboard? This removes its bond and keys.");
    // Confirming alone does not act: the confirmation carries the "forget" operation.
    harness.press(kKeyboard, "forget");
    harness.fixture.settle();
    EXPECT_FALSE(harness.called("forget"));
    EXPECT_EQ(harness.hand(bt::Forget{kKeyboard.path}),
              succeeded(bt::Forget{kKeyboard.path}, "Forgot Keyboard."));
    EXPECT_FALSE(harness.pane->state().forget_pending);
    EXPECT_FALSE(harness.pane->state().find(kKeyboard.path)->paired);
}

// The failure leaves forget_pending on the same path, so the person does not have to ask again.
TEST(BluetoothPane, AFailedForgetKeepsTheConfirmationPending) {
    BluetoothHarness harness(three_devices());
    harness.press(kKeyboard, "forget");
    harness.fixture.settle();
    harness.backend->failures["forget"] = "busy";
    harness.hand(bt::Forget{kKeyboard.path});
    EXPECT_EQ(harness.pane->state().forget_pending, kKeyboard.path);
}

// The trusted entry starts at true because it mirrors the device's state as listed.
TEST(BluetoothPane, ATrustTheSystemChangedIsNotUndoneByTheSwitch) {
    BluetoothDevice trusted = kKeyboard;
    trusted.trusted = true;
    BluetoothHarness harness({trusted});
    EXPECT_EQ(harness.entry(trusted, "trusted"), true);
    // Forgetting clears the trust; the switch follows instead of trusting the device again.
    harness.hand(bt::Forget{trusted.path});
    harness.fixture.settle();
    EXPECT_FALSE(harness.called("set_trusted"));
    EXPECT_EQ(harness.entry(trusted, "trusted"), false);
}

// A device that leaves the list (forgotten elsewhere) and is found again starts from what the
// adapter says now: the trust its old entry held is never written back by the next operation.
TEST(BluetoothPane, ADeviceThatLeavesAndComesBackStartsFromItsNewState) {
    BluetoothDevice trusted = kKeyboard;
    trusted.trusted = true;
    BluetoothHarness harness({trusted, kHeadphones});
    EXPECT_EQ(harness.entry(trusted, "trusted"), true);
    harness.backend->listed = {kHeadphones};
    harness.hand(bt::Refresh{});
    BluetoothDevice found_again = kKeyboard;
    found_again.trusted = false;
    harness.backend->listed = {kHeadphones, found_again};
    harness.hand(bt::Refresh{});
    harness.hand(bt::Disconnect{kHeadphones.path});
    harness.fixture.settle();
    EXPECT_FALSE(harness.called("set_trusted"));
    EXPECT_EQ(harness.entry(found_again, "trusted"), false);
    // msg::trusted(...) is the text announcing that the device became trusted; it must not appear
    // for a device the system never trusted again.
    EXPECT_FALSE(harness.shows_text(msg::trusted(kKeyboard.name)));
}

// Watch is added only after the harness is built, so its entries can come only from the Refresh;
// trusted mirrors the listing and pair starts unpressed.
TEST(BluetoothPane, ADeviceThatAppearsLaterGetsItsEntries) {
    BluetoothHarness harness({kKeyboard});
    BluetoothDevice found = fake_device("dev_DD", "Watch", true, false);
    found.trusted = true;
    harness.backend->listed.push_back(found);
    harness.hand(bt::Refresh{});
    EXPECT_EQ(harness.entry(found, "trusted"), true);
    EXPECT_EQ(harness.entry(found, "pair"), false);
}

// A long list gets its entries over the turns that follow its reading, not all in the turn that
// brought it: a press made on a device before its entries were written is taken all the same.
TEST(BluetoothPane, APressOnADeviceOfALongListBeforeItsEntriesAreWrittenIsTaken) {
    BluetoothHarness harness({kKeyboard});
    std::vector<BluetoothDevice> many{kKeyboard};
    for (int i = 1; i < 1000; ++i) {
        many.push_back(fake_device("dev_" + std::to_string(i), "Sensor " + std::to_string(i),
                                   true, false));
    }
    many[400].trusted = true;
    harness.backend->listed = many;
    // The request and the Running status are published by hand rather than through hand(), so the
    // test can turn the loop itself while the list is taken in.
    harness.fixture.cells().requests.publish(
        OperationRequest{bt::Refresh{}, key_of(bt::Refresh{})});
    harness.fixture.cells().status.publish(operation_status::Running{key_of(bt::Refresh{})});
    // The wait is bounded at 500 turns with 2 ms sleeps, about a second of sleeping, and it stops
    // as soon as the pane holds all 1000 devices.
    for (int i = 0; i < 500 && harness.pane->state().devices.size() < many.size(); ++i) {
        harness.fixture.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // ASSERT, not EXPECT, because the presses below index into the list and mean nothing if it is
    // incomplete.
    ASSERT_EQ(harness.pane->state().devices.size(), many.size());
    harness.press(many[400], "details");
    harness.fixture.settle();
    EXPECT_EQ(harness.pane->state().expanded_device, many[400].path);
    EXPECT_EQ(harness.entry(many[400], "trusted"), true);
    EXPECT_EQ(harness.entry(many[400], "details"), false);
    // The last device, the one written in the final turn, also gets its entries, starting at
    // false.
    EXPECT_EQ(harness.entry(many.back(), "pair"), false);
    EXPECT_EQ(harness.entry(many.back(), "trusted"), false);
}

// A name is sent as typed and shown trimmed; a field holding no name sends nothing and says so.
TEST(BluetoothPane, RenameSendsTheAliasAsTypedAndShowsItTrimmed) {
    struct Case {
        std::string typed;
        std::optional<std::string> sent;
        std::string shown;
    };
    // A field that is empty or holds only whitespace produces this text.
    const std::string refused = "Type a new name for " + kKeyboard.name + " first.";
    // Cases: surrounding spaces reach the backend unchanged but are trimmed in the status, while
    // an empty field and a spaces-and-tab field send nothing and show the refusal.
    for (const Case& c : {Case{"  Desk keys ", "  Desk keys ", "Renamed device to Desk keys."},
                          Case{"", std::nullopt, refused}, Case{" \t ", std::nullopt, refused}}) {
        SCOPED_TRACE(c.typed);
        BluetoothHarness harness({kKeyboard});
        mirn::ui::controls::ControlDocument(harness.fixture.document())
            .key(device_control_path(kKeyboard.path, "alias"))
            .write_text(c.typed);
        harness.press(kKeyboard, "rename");
        harness.fixture.settle();
        // Exactly one alias is sent when one is expected and none otherwise, so a doubled send
        // fails here.
        EXPECT_EQ(harness.backend->aliases_sent.size(), c.sent ? 1U : 0U);
        // Guarded so that front() is never read from an empty vector when the size check above has
        // already failed.
        if (c.sent && !harness.backend->aliases_sent.empty()) {
            EXPECT_EQ(harness.backend->aliases_sent.front(), *c.sent);
        }
        EXPECT_EQ(harness.pane->state().status, c.shown);
    }
}

TEST(BluetoothPane, PairingRunsOnItsThreadWhileThePaneKeepsSyncing) {
    BluetoothHarness harness(three_devices());
    // hold_pairing keeps the fake's pair call from returning until release_pairing, so the pairing
    // stays in flight for the checks below.
    harness.backend->hold_pairing();
    const BluetoothOperation pair = bt::Pair{kSpeaker.path};
    // While the worker waits, the operation ends this call still Running, with the Speaker marked
    // as pairing.
    EXPECT_EQ(harness.hand(pair, 3), OperationStatus(operation_status::Running{key_of(pair)}));
    EXPECT_EQ(harness.pane->state().pairing_device, kSpeaker.path);
    EXPECT_EQ(harness.pane->state().status,
              "Pairing Speaker\u2026 A device that asks for a PIN or passkey cannot be paired from "
              "here.");
    // The pane asks for turns while it waits, and handles what is pressed meanwhile.
    EXPECT_FALSE(harness.fixture.idle());
    harness.press(kKeyboard, "details");
    harness.fixture.turn();
    EXPECT_EQ(harness.pane->state().expanded_device, kKeyboard.path);
    // The cancel control's id follows device_control_id's form,
    // "settings.bluetooth.<control>.<key>", and dev_CC is Speaker.
    EXPECT_EQ(harness.label_of("settings.bluetooth.cancel.dev_CC"), "Cancel pairing");

    // The operation was given up meanwhile; a second pairing is refused while this one runs.
    harness.fixture.cells().status.publish(operation_status::Idle{});
    BluetoothDevice other = fake_device("dev_EE", "Mouse", false, false);
    harness.backend->listed.push_back(other);
    harness.hand(bt::Refresh{}, 3);
    EXPECT_EQ(harness.hand(bt::Pair{other.path}, 3),
              failed(bt::Pair{other.path}, "Bluetooth pairing is already in progress"));

    // Once released, the held result arrives and clears pairing_device. Its status replaces the
    // waiting text, and the pane stops asking for turns.
    harness.backend->release_pairing();
    harness.fixture.settle();
    EXPECT_FALSE(harness.pane->state().pairing_device);
    EXPECT_EQ(harness.pane->state().status, "Speaker is paired and connected.");
    EXPECT_TRUE(harness.fixture.idle());
}

TEST(BluetoothPane, APairingResultForAPaneThatIsGoneIsDropped) {
    using panes::bluetooth::PairResult;
    // A ticket taken from a slot that is then destroyed must refuse its result: publish returns
    // false, so a late pairing answer has nowhere to land.
    std::optional<JobTicket<PairResult>> late;
    {
        JobSlot<PairResult> gone;
        late = gone.begin();
    }
    ASSERT_TRUE(late.has_value());
    EXPECT_FALSE(std::move(*late).publish({"/org/bluez/hci0/dev_AA", std::optional<std::string>()}));

    // On a live slot, poll is empty until publish succeeds, then yields the result once.
    JobSlot<PairResult> open;
    auto ticket = open.begin();
    ASSERT_TRUE(ticket.has_value());
    EXPECT_FALSE(open.poll().has_value());
    EXPECT_TRUE(std::move(*ticket).publish({"/org/bluez/hci0/dev_AA", std::optional<std::string>()}));
    EXPECT_TRUE(open.poll().has_value());
    // One pairing gives one result.
    EXPECT_FALSE(open.poll().has_value());
}

// device_key keeps the text after the last '/' and turns '.' into '_'. A path with no slash keeps
// all of it, and a trailing slash gives an empty key.
TEST(BluetoothPane, DeviceKeysAndControlPaths) {
    struct Case {
        std::string path;
        std::string key;
    };
    for (const Case& c :
         {Case{"/org/bluez/hci0/dev_AA_BB", "dev_AA_BB"}, Case{"/org/bluez/hci0/a.b", "a_b"},
          Case{"no.slash.here", "no_slash_here"}, Case{"/ends/with/", ""}}) {
        EXPECT_EQ(device_key(c.path), c.key) << c.path;
    }
    // Control paths name the device before the control, "bluetooth.device.<key>.<control>", while
    // control ids name the control first.
    EXPECT_EQ(device_control_path("/org/bluez/hci0/dev_AA_BB", "pair"),
              "bluetooth.device.dev_AA_BB.pair");
    EXPECT_EQ(panes::bluetooth::device_control_id("/org/bluez/hci0/dev_AA_BB", "pair"),
              "settings.bluetooth.pair.dev_AA_BB");
}

}  // namespace
}  // namespace settings::testing

namespace settings::testing {
namespace {

// Each press refused is said once on the page (the status line's words and the answer's to
// automation differ); a Refresh pressed next is answered in its own words, which take the place
// of the refusal, whether BlueZ was away or the adapter refused for a reason of its own.
TEST(BluetoothPane, ARefusalIsSaidOnceAndGoesWhenBlueZAnswersIfBlueZWasAway) {
    const std::string away = "BlueZ is not running on this system";
    struct Case {
        std::vector<std::string> failing;
        std::string press;
        std::string error;
    };
    // Cases: BlueZ away, with every read and scan failing, while scanning; BlueZ away with only
    // the device list failing, while refreshing; and the adapter refusing a scan for a reason of
    // its own.
    const std::vector<Case> cases = {
        {{"start_scan", "devices", "is_powered", "is_scanning"},
         std::string(panes::bluetooth::kScanButtonId), away},
        {{"devices"}, std::string(panes::bluetooth::kRefreshButtonId), away},
        {{"start_scan"}, std::string(panes::bluetooth::kScanButtonId), "the adapter is busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press + ": " + c.error);
        BluetoothHarness harness(three_devices());
        // Every operation in the row fails with the same text, so one search for c.error finds
        // whichever control says it.
        for (const std::string& op : c.failing) harness.backend->failures[op] = c.error;
        harness.fixture.activate(c.press, "click");
        harness.fixture.settle();
        // The accessibility tree is rebuilt on each call, so the count reflects the page as it
        // stands after the latest settle. It counts Text nodes whose label contains the error.
        const auto saying = [&] {
            std::vector<mirn::toolkit::AccessibilityNode> nodes;
            flatten(mirn::ui::accessibility::build_tree(harness.fixture.driver().root()), nodes);
            return std::ranges::count_if(nodes, [&](const auto& node) {
                return node.role == mirn::toolkit::Role::Text &&
                       node.label.find(c.error) != std::string::npos;
            });
        };
        // Exactly one: the status line and the automation answer use different words, so only one
        // of them carries the error on the page.
        EXPECT_EQ(saying(), 1);
        // Failures are cleared before the Refresh, so it succeeds and its own message replaces the
        // refusal.
        harness.backend->failures.clear();
        harness.fixture.activate(std::string(panes::bluetooth::kRefreshButtonId), "click");
        harness.fixture.settle();
        EXPECT_EQ(saying(), 0);
        EXPECT_EQ(harness.pane->state().status, std::string(panes::bluetooth::msg::kRefreshed));
    }
}

}  // namespace
}  // namespace settings::testing
