// The executor's frame: refusals, hand-off, operations carried out at once, and the ways a
// handed-off operation ends when its pane cannot finish it.
#include "executor/device_local_executor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/pane_table.hpp"
#include "executor/messages.hpp"
#include "executor_env.hpp"
#include "operation_state/late_outcome.hpp"
#include "panes/bluetooth/bluetooth_checks.hpp"
#include "panes/displays/display_checks.hpp"
#include "panes/mouse_keyboard/input_operations.hpp"
#include "panes/network/network_checks.hpp"
#include "panes/power/power_checks.hpp"
#include "panes/printers/printer_checks.hpp"
#include "panes/sound/audio_checks.hpp"
#include "panes/updates/update_checks.hpp"
#include "preferences/preferences.hpp"
#include "settings_store/deferred_saves.hpp"
#include "settings_store/hardware/display_backend.hpp"
#include "support/pane_fixture.hpp"
#include "ui/host/outcome.hpp"

namespace settings {
namespace {

using testing::CellVersions;
using testing::PrivateHome;
using testing::RecordingHost;
namespace msg = executor_message;

std::string refusal_of(const DeviceLocalAnswer& answer) {
    const auto* refused = std::get_if<device_local::Refused>(&answer);
    return refused ? refused->message : std::string("<not refused>");
}

class Executor : public ::testing::Test {
  protected:
    PrivateHome home_;
    RecordingHost host_;
    DeviceLocalCells cells_ = DeviceLocalCells::create();
    DeviceLocalExecutor executor_{cells_, host_, pane_operations()};

    DeviceLocalAnswer start(std::string_view command, std::string_view payload,
                            bool in_flight = false) {
        return executor_.apply(command, kEffectKind, payload, in_flight);
    }

    // Polls, as the application's syncs do, until a check of the device on the worker has
    // ended.
    void finish_checks() {
        for (int turn = 0; turn < 5000 && executor_.checking(); ++turn) {
            executor_.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Starts a handed-off operation and answers its key once it has been handed off.
    std::string hand_off(std::string_view command, std::string_view payload) {
        auto answer = start(command, payload);
        auto* started = std::get_if<device_local::Started>(&answer);
        EXPECT_NE(started, nullptr) << command << " " << payload << ": " << refusal_of(answer);
        finish_checks();
        return started ? started->key : std::string();
    }
};

TEST_F(Executor, RefusalsBeforeTheBranchChangeNothing) {
    struct Case {
        std::string_view name;
        std::string_view command;
        std::uint8_t kind;
        std::string_view payload;
        bool in_flight;
        std::string_view message;
    };
    const Case cases[] = {
        {"configuration kind", "settings.power-operation", 0,
         R"({"SetAutoSuspend":{"enabled":true}})", false, msg::kNotEffect},
        {"navigation kind while in flight", "settings.power-operation", 2,
         R"({"SetAutoSuspend":{"enabled":true}})", true, msg::kNotEffect},
        {"second operation while one runs", "settings.audio-operation", 1,
         R"({"SetMono":{"enabled":true}})", true, msg::kStillRunning},
        {"missing field", "settings.audio-operation", 1, R"({"SetMono":{}})", false,
         "missing field `enabled` at line 1 column 13"},
        {"unknown variant", "settings.power-operation", 1, R"("Reboot")", false,
         "unknown variant `Reboot`, expected one of `SetChargeLimit`, `SetProfile`, "
         "`SetAutoSuspend`, `SetBlankTimeout`, `SetLockTimeout`, `SetSuspendTimeout`, "
         "`SetLidAction`, `SetPowerKeyAction`, `SetCriticalAction` at line 1 column 8"},
        {"not JSON", "settings.input-operation", 1, "{", false,
         "EOF while parsing an object at line 1 column 1"},
        {"wrong type", "settings.time-date-operation", 1,
         R"({"SetAutomaticTime":{"enabled":"yes"}})", false,
         "invalid type: string \"yes\", expected a boolean at line 1 column 36"},
    };
    for (const Case& c : cases) {
        CellVersions before = CellVersions::of(cells_);
        auto answer = executor_.apply(c.command, c.kind, c.payload, c.in_flight);
        EXPECT_EQ(refusal_of(answer), c.message) << c.name;
        EXPECT_EQ(CellVersions::of(cells_), before) << c.name;
        EXPECT_TRUE(host_.selected.empty()) << c.name;
    }
}

TEST(StartOutcome, EachAnswerAsTheStartEntryGivesIt) {
    using mirn::toolkit::StartOutcome;
    EXPECT_EQ(start_outcome(device_local::Started{"k"}), StartOutcome::pending());
    EXPECT_EQ(start_outcome(device_local::Refused{"unsupported power profile"}),
              StartOutcome::failed("unsupported power profile"));
    EXPECT_EQ(start_outcome(device_local::NotDeviceLocal{}), StartOutcome::not_handled());
}

TEST_F(Executor, OtherCommandsAreNotDeviceLocal) {
    for (std::string_view command :
         {"settings.account-operation", "settings.agent-provider-operation", "settings.action",
          "settings.power-operation "}) {
        auto answer = start(command, R"("Refresh")");
        EXPECT_TRUE(std::holds_alternative<device_local::NotDeviceLocal>(answer)) << command;
    }
    EXPECT_TRUE(host_.selected.empty());
}

TEST_F(Executor, HandsEachOperationToThePaneThatOwnsIt) {
    struct Case {
        std::string_view command;
        std::string_view payload;
        Section section;
        std::uint8_t tag;
        std::string_view key;
    };
    // Payloads spelt loosely; the key is written again from the value read.
    const Case cases[] = {
        {"settings.update-operation", R"({"SetSchedule":{"schedule":"Weekly"}})", Section::Updates,
         0, R"(settings.update-operation:{"SetSchedule":{"schedule":"Weekly"}})"},
        {"settings.power-operation", R"({"SetChargeLimit": {"percent": 80}})", Section::Power, 1,
         R"(settings.power-operation:{"SetChargeLimit":{"percent":80}})"},
        {"settings.network-operation", R"({"SetWiredEnabled":{"enabled":false}})", Section::Network,
         2, R"(settings.network-operation:{"SetWiredEnabled":{"enabled":false}})"},
        {"settings.bluetooth-operation",
         R"({"Connect":{"path":"/org/bluez/hci0/dev_F4_73_35_9A_10_C2"}})", Section::Bluetooth, 3,
         R"(settings.bluetooth-operation:{"Connect":{"path":"/org/bluez/hci0/dev_F4_73_35_9A_10_C2"}})"},
        {"settings.audio-operation", R"({"RoutePlayback":{"device_id":63,"stream_id":101}})",
         Section::Sound, 4,
         R"(settings.audio-operation:{"RoutePlayback":{"stream_id":101,"device_id":63}})"},
        {"settings.display-operation", R"({"Apply":null})", Section::Displays, 5,
         R"(settings.display-operation:"Apply")"},
        {"settings.storage-operation", R"("CleanupCaches")", Section::Storage, 6,
         R"(settings.storage-operation:"CleanupCaches")"},
        {"settings.printer-operation", R"({"SetEnabled":{"name":"Photo_Inkjet","enabled":true}})",
         Section::Printers, 7,
         R"(settings.printer-operation:{"SetEnabled":{"name":"Photo_Inkjet","enabled":true}})"},
        {"settings.user-operation", R"({"SetAdmin":["dana",true]})", Section::Users, 8,
         R"(settings.user-operation:{"SetAdmin":{"username":"dana","admin":true}})"},
        {"settings.agent-model-operation", R"({"Start":{"id":"m1"}})", Section::AgentModels, 9,
         R"(settings.agent-model-operation:{"Start":{"id":"m1"}})"},
    };
    for (const Case& c : cases) {
        host_.selected.clear();
        std::string key = hand_off(c.command, c.payload);
        EXPECT_EQ(key, c.key) << c.command;
        OperationRequest request = cells_.requests.get();
        EXPECT_EQ(request.tag(), c.tag) << c.command;
        EXPECT_EQ(request.key, key) << c.command;
        EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}))
            << c.command;
        EXPECT_EQ(host_.selected, std::vector<Section>{c.section}) << c.command;
        EXPECT_TRUE(cells_.mesh_requests.get().empty()) << c.command;
        EXPECT_EQ(host_.rebuilds, 0) << c.command;
        // The pane finishes it, so the next case starts from a final status.
        cells_.requests.publish(OperationRequest{});
        publish_outcome(cells_.status, key, DeviceLocalOutcome::success("done"));
    }
}

TEST_F(Executor, DeviceMeshOperationsTravelInTheirOwnCell) {
    auto requests_before = cells_.requests.version();
    std::string key =
        hand_off("settings.device-mesh-operation", R"({"SetWorkspace":{"enabled":true,"id":7}})");
    EXPECT_EQ(key, R"(settings.device-mesh-operation:{"SetWorkspace":{"id":7,"enabled":true}})");
    EXPECT_EQ(cells_.requests.version(), requests_before);
    auto taken = take_device_mesh_request(cells_.mesh_requests);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->key, key);
    EXPECT_EQ(taken->operation,
              actions::DeviceMeshOperation(actions::device_mesh::SetWorkspace{7, true}));
    EXPECT_TRUE(cells_.mesh_requests.get().empty());
    EXPECT_EQ(host_.selected, std::vector<Section>{Section::DevicesSync});
}

// A stand-in for a pane's access that offers only its latest reading, `reading`: asking the
// device itself (an unset query) would fail the check with an error instead of its refusal.
template <class Access>
Access known_only(Access reading) {
    Access access;
    access.latest = [known = std::make_shared<const Access>(std::move(reading))] { return known; };
    return access;
}

// What the panes last read, for checks that answer at once.
PaneAccesses last_readings() {
    namespace hw = mirn::settings_store::hardware;
    using Output = std::expected<hw::OutputDescriptor, std::string>;
    PaneAccesses accesses;
    accesses.put(known_only(BluetoothAccess{[] {
        return std::expected<std::vector<BluetoothDeviceState>, std::string>(
            std::vector<BluetoothDeviceState>{{"/org/bluez/hci0/dev_AC_80_0A_11_22_33", true,
                                               false}});
    }}));
    accesses.put(known_only(NetworkAccess{[] { return std::expected<bool, std::string>(false); }}));
    accesses.put(known_only(PrinterAccess{[] { return std::vector<PrintQueueState>{{"Office"}}; },
                                          [] { return std::vector<std::string>{"Office-7"}; }}));
    accesses.put(known_only(PowerAccess{[] {
        return std::expected<std::optional<std::vector<std::uint32_t>>, std::string>(
            std::vector<std::uint32_t>{80});
    }}));
    accesses.put(known_only(SoundAccess{[] { return AudioInventory{{48}, {50}, {101}, {}, {}}; }}));
    accesses.put(known_only(DisplayAccess{[](const std::string& connector) -> Output {
        if (connector != "eDP-1") return std::unexpected("display output is no longer available");
        hw::OutputDescriptor output;
        output.connector = "eDP-1";
        output.modes = {{2560, 1600, 60000}};
        output.connected = true;
        return output;
    }}));
    return accesses;
}

// A request that its own payload, or the device as its pane last read it, refuses answers
// failed at once with the refusal's text: nothing is published and no check waits for the
// device, while its section is still shown.
TEST_F(Executor, ARefusalAnswersAtOnceFromThePayloadOrThePanesLatestReading) {
    DeviceLocalExecutor executor{cells_, host_, pane_operations(), last_readings()};
    struct Case {
        std::string_view command;
        std::string_view payload;
        Section section;
        std::string_view message;
    };
    const Case cases[] = {
        {"settings.update-operation", R"({"SetSchedule":{"schedule":"daily"}})", Section::Updates,
         msg::kUnsupportedSchedule},
        {"settings.power-operation", R"({"SetBlankTimeout":{"label":"45 minutes"}})",
         Section::Power, msg::kUnsupportedBlank},
        {"settings.audio-operation", R"({"SetStreamVolume":{"stream_id":101,"value":1.5}})",
         Section::Sound, msg::kStreamVolume},
        {"settings.bluetooth-operation",
         R"({"Pair":{"path":"/org/bluez/hci0/dev_AC_80_0A_11_22_33"}})", Section::Bluetooth,
         msg::kBluetoothChanged},
        {"settings.bluetooth-operation", R"({"Connect":{"path":"/org/bluez/hci0/dev_1"}})",
         Section::Bluetooth, msg::kBluetoothGone},
        {"settings.network-operation", R"({"SetWiredEnabled":{"enabled":true}})",
         Section::Network, msg::kWiredUnavailable},
        {"settings.printer-operation", R"({"SetEnabled":{"name":"Office","enabled":true}})",
         Section::Printers, msg::kQueueChanged},
        {"settings.printer-operation", R"({"RetryJob":{"id":"Office-8"}})", Section::Printers,
         msg::kJobGone},
        {"settings.power-operation", R"({"SetChargeLimit":{"percent":75}})", Section::Power,
         msg::kChargeCapUnavailable},
        {"settings.audio-operation", R"({"SelectInput":{"device_id":48}})", Section::Sound,
         msg::kAudioInputGone},
        {"settings.display-operation", R"({"SetHdr":{"connector":"eDP-1","enabled":true}})",
         Section::Displays, msg::kHdrUnavailable},
        {"settings.display-operation", R"({"SetHdr":{"connector":"HDMI-1","enabled":true}})",
         Section::Displays, "display output is no longer available"},
    };
    for (const Case& c : cases) {
        host_.selected.clear();
        const CellVersions before = CellVersions::of(cells_);
        const DeviceLocalAnswer answer =
            executor.apply(c.command, kEffectKind, c.payload, /*in_flight=*/false);
        EXPECT_EQ(refusal_of(answer), c.message) << c.payload;
        EXPECT_FALSE(executor.checking()) << c.payload;
        EXPECT_EQ(CellVersions::of(cells_), before) << c.payload;
        EXPECT_EQ(host_.selected, std::vector<Section>{c.section}) << c.payload;
    }
}

// A request the latest reading allows goes to its pane at once, without a check on the worker.
TEST_F(Executor, ARequestTheLatestReadingAllowsIsHandedOffAtOnce) {
    DeviceLocalExecutor executor{cells_, host_, pane_operations(), last_readings()};
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"settings.bluetooth-operation",
         R"({"Forget":{"path":"/org/bluez/hci0/dev_AC_80_0A_11_22_33"}})"},
        {"settings.printer-operation", R"({"CancelJob":{"id":"Office-7"}})"},
        {"settings.audio-operation", R"({"RoutePlayback":{"stream_id":101,"device_id":48}})"},
    };
    for (const auto& [command, payload] : cases) {
        const DeviceLocalAnswer answer =
            executor.apply(command, kEffectKind, payload, /*in_flight=*/false);
        const auto* started = std::get_if<device_local::Started>(&answer);
        ASSERT_NE(started, nullptr) << payload << ": " << refusal_of(answer);
        EXPECT_FALSE(executor.checking()) << payload;
        EXPECT_EQ(cells_.requests.get().key, started->key) << payload;
        EXPECT_TRUE(executor.abandon(started->key, "reset")) << payload;
    }
}

// Before a pane's first reading has arrived, its check asks the device on the worker; the
// refusal then ends the operation as Failed with the same text, with no request published.
TEST_F(Executor, BeforeTheFirstReadingARefusalArrivesAsTheOperationsFailure) {
    PaneAccesses asking;
    asking.put(DisplayAccess{[](const std::string&) {
        return std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string>(
            std::unexpected("display output is no longer available"));
    }});
    DeviceLocalExecutor executor{cells_, host_, pane_operations(), std::move(asking)};
    const CellVersions before = CellVersions::of(cells_);
    const DeviceLocalAnswer answer =
        executor.apply("settings.display-operation", kEffectKind,
                       R"({"SetHdr":{"connector":"DP-2","enabled":true}})", /*in_flight=*/false);
    const auto* started = std::get_if<device_local::Started>(&answer);
    ASSERT_NE(started, nullptr) << refusal_of(answer);
    for (int turn = 0; turn < 5000 && executor.checking(); ++turn) {
        executor.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(cells_.status.get(),
              OperationStatus(operation_status::Failed{started->key,
                                                       "display output is no longer available"}));
    CellVersions after = CellVersions::of(cells_);
    after.status = before.status;
    EXPECT_EQ(after, before);
    EXPECT_EQ(host_.selected, std::vector<Section>{Section::Displays});
}

// A device that does not answer: each query of the pane's access waits for `gate`, then answers
// as the stand-in says.
class SlowDevice : public Executor {
  protected:
    template <class Answer>
    auto after_gate(Answer answer) {
        return [gate = gate_, answer](auto&&...) {
            gate.wait();
            return answer;
        };
    }

    PaneAccesses slow_accesses() {
        PaneAccesses accesses;
        accesses.put(BluetoothAccess{after_gate(
            std::expected<std::vector<BluetoothDeviceState>, std::string>(
                std::unexpected("BlueZ is not running on this system")))});
        accesses.put(PrinterAccess{
            after_gate(std::vector<PrintQueueState>{{"Office", false}}),
            after_gate(std::vector<std::string>{"Office-7"})});
        accesses.put(PowerAccess{
            after_gate(std::optional<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{80}))});
        accesses.put(NetworkAccess{after_gate(std::expected<bool, std::string>(false))});
        accesses.put(SoundAccess{after_gate(AudioInventory{{48}, {50}, {101}, {}, {}})});
        accesses.put(DisplayAccess{after_gate(
            std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string>(
                std::unexpected("display output is no longer available")))});
        return accesses;
    }

    std::promise<void> release_;
    std::shared_future<void> gate_ = release_.get_future().share();
    DeviceLocalExecutor slow_executor_{cells_, host_, pane_operations(), slow_accesses()};
};

TEST_F(SlowDevice, ACheckThatWaitsForTheDeviceNeverHoldsTheCaller) {
    struct Case {
        std::string_view command;
        std::string_view payload;
        std::string_view refusal;  // empty: handed to the pane
    };
    const Case cases[] = {
        {"settings.bluetooth-operation", R"({"Connect":{"path":"/org/bluez/hci0/dev_1"}})",
         "BlueZ is not running on this system"},
        {"settings.printer-operation", R"({"SetEnabled":{"name":"Office","enabled":true}})",
         msg::kQueueChanged},
        {"settings.printer-operation", R"({"CancelJob":{"id":"Office-7"}})", {}},
        {"settings.power-operation", R"({"SetChargeLimit":{"percent":75}})",
         msg::kChargeCapUnavailable},
        {"settings.power-operation", R"({"SetChargeLimit":{"percent":80}})", {}},
        {"settings.network-operation", R"({"SetWiredEnabled":{"enabled":true}})",
         msg::kWiredUnavailable},
        {"settings.audio-operation", R"({"RoutePlayback":{"stream_id":101,"device_id":48}})", {}},
        {"settings.audio-operation", R"({"SelectInput":{"device_id":48}})", msg::kAudioInputGone},
        {"settings.display-operation", R"({"SetHdr":{"connector":"DP-2","enabled":true}})",
         "display output is no longer available"},
    };
    // Every case starts while the device has not answered any of them.
    for (const Case& c : cases) {
        const CellVersions before = CellVersions::of(cells_);
        const DeviceLocalAnswer answer = slow_executor_.apply(c.command, kEffectKind, c.payload,
                                                              /*in_flight=*/false);
        const auto* started = std::get_if<device_local::Started>(&answer);
        ASSERT_NE(started, nullptr) << c.payload << ": " << refusal_of(answer);
        const std::string key = started->key;
        // The application's syncs go on while the device is silent, and no pane is told of the
        // operation before its check has passed.
        slow_executor_.poll();
        slow_executor_.poll();
        EXPECT_TRUE(slow_executor_.checking()) << c.payload;
        EXPECT_EQ(CellVersions::of(cells_), before) << c.payload;
        // The caller gives up; the next case starts at once.
        slow_executor_.abandon(key, "operation cancelled");
        EXPECT_EQ(cells_.status.get(),
                  OperationStatus(operation_status::Failed{key, "operation cancelled"}))
            << c.payload;
        EXPECT_FALSE(slow_executor_.checking()) << c.payload;
    }
    // Once the device answers, each check ends as it would have at once.
    release_.set_value();
    for (const Case& c : cases) {
        const DeviceLocalAnswer answer = slow_executor_.apply(c.command, kEffectKind, c.payload,
                                                              /*in_flight=*/false);
        const auto* started = std::get_if<device_local::Started>(&answer);
        ASSERT_NE(started, nullptr) << c.payload << ": " << refusal_of(answer);
        const std::string key = started->key;
        for (int turn = 0; turn < 5000 && slow_executor_.checking(); ++turn) {
            slow_executor_.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (c.refusal.empty()) {
            EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}))
                << c.payload;
            EXPECT_EQ(cells_.requests.get().key, key) << c.payload;
            cells_.requests.publish(OperationRequest{});
            publish_outcome(cells_.status, key, DeviceLocalOutcome::success("done"));
        } else {
            EXPECT_EQ(cells_.status.get(),
                      OperationStatus(operation_status::Failed{key, std::string(c.refusal)}))
                << c.payload;
            EXPECT_TRUE(cells_.requests.get().empty()) << c.payload;
        }
    }
}

// An audio graph that could not be read shows no device missing: the change goes to the pane,
// which meets the device itself, instead of being refused as if the device had gone.
TEST_F(Executor, AnUnreadableAudioGraphRefusesNothing) {
    PaneAccesses accesses;
    AudioInventory unreadable;
    unreadable.readable = false;
    accesses.put(SoundAccess{[unreadable] { return unreadable; }});
    DeviceLocalExecutor executor{cells_, host_, pane_operations(), std::move(accesses)};
    const DeviceLocalAnswer answer = executor.apply(
        "settings.audio-operation", kEffectKind, R"({"SelectOutput":{"device_id":48}})",
        /*in_flight=*/false);
    const auto* started = std::get_if<device_local::Started>(&answer);
    ASSERT_NE(started, nullptr) << refusal_of(answer);
    for (int turn = 0; turn < 5000 && executor.checking(); ++turn) {
        executor.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{started->key}));
    EXPECT_EQ(cells_.requests.get().key, started->key);
}

TEST_F(Executor, AnOperationCarriedOutAtOnceIsFinalBeforeTheAnswer) {
    auto before = cells_.status.version();
    auto answer = start("settings.time-date-operation", R"({"SetHourCycle":{"h24":false}})");
    ASSERT_TRUE(std::holds_alternative<device_local::Started>(answer));
    const std::string key = std::get<device_local::Started>(answer).key;
    EXPECT_EQ(key, R"(settings.time-date-operation:{"SetHourCycle":{"h24":false}})");
    EXPECT_EQ(cells_.status.get(),
              OperationStatus(operation_status::Succeeded{key, "clock format updated"}));
    EXPECT_EQ(cells_.status.version(), before + 2);
    EXPECT_EQ(host_.selected, std::vector<Section>{Section::TimeDate});
    EXPECT_EQ(host_.rebuilds, 1);
}

// Automatic time and the zone go to the time service, which may be slow or wait on the person's
// authorisation: the answer comes at once, the outcome at a later turn.
class TimeServiceChange : public Executor {
  protected:
    // A time service whose zone change waits for `gate`.
    static TimeDateAccess gated_device(std::shared_future<void> gate) {
        TimeDateAccess device = live_time_date_access();
        device.timezones = [] { return std::vector<std::string>{"Europe/Berlin"}; };
        device.set_timezone = [gate](const std::string&) {
            gate.wait();
            return std::expected<void, std::string>{};
        };
        return device;
    }

    // Polls until the status is no longer Running, for at most five seconds.
    void poll_until_ended(const std::string& key) {
        for (int turn = 0; turn < 5000 && is_running(cells_.status.get(), key); ++turn) {
            worker_executor_.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Polls until the worker's outcome has rebuilt the page.
    void poll_until_rebuilt() {
        for (int turn = 0; turn < 5000 && host_.rebuilds == 0; ++turn) {
            worker_executor_.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string start_zone_change() {
        auto answer =
            worker_executor_.apply("settings.time-date-operation", kEffectKind,
                                   R"({"SetTimezone":{"timezone":"Europe/Berlin"}})", false);
        auto* started = std::get_if<device_local::Started>(&answer);
        EXPECT_NE(started, nullptr) << refusal_of(answer);
        return started ? started->key : std::string();
    }

    std::promise<void> release_;
    std::shared_future<void> gate_ = release_.get_future().share();
    TimeDateAccess device_ = gated_device(gate_);
    DeviceLocalExecutor worker_executor_{cells_, host_, pane_operations(),
                                         testing::standing_in(device_)};
};

TEST_F(TimeServiceChange, RunsOnAWorkerAndEndsAtALaterPoll) {
    const std::string key = start_zone_change();
    EXPECT_EQ(host_.selected, std::vector<Section>{Section::TimeDate});
    EXPECT_TRUE(is_running(cells_.status.get(), key));
    worker_executor_.poll();
    EXPECT_TRUE(is_running(cells_.status.get(), key));
    EXPECT_EQ(host_.rebuilds, 0);

    release_.set_value();
    poll_until_ended(key);
    EXPECT_EQ(cells_.status.get(),
              OperationStatus(operation_status::Succeeded{key, "time zone updated"}));
    EXPECT_EQ(host_.rebuilds, 1);
}

// The service makes the change whatever the caller does: a cancel is not answered "cancelled",
// and the operation ends with the service's own outcome, the page built anew to show it.
TEST_F(TimeServiceChange, ACancelWhileTheServiceWorksLeavesTheChangeToEndWithItsOutcome) {
    const std::string key = start_zone_change();
    EXPECT_FALSE(worker_executor_.abandon(key, "the operation was cancelled"));
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}));

    release_.set_value();
    poll_until_ended(key);
    EXPECT_EQ(cells_.status.get(),
              OperationStatus(operation_status::Succeeded{key, "time zone updated"}));
    EXPECT_EQ(host_.rebuilds, 1);
}

TEST_F(TimeServiceChange, AZoneTheServiceRefusesAsUnknownIsRefusedWithThePagesText) {
    release_.set_value();
    device_.set_timezone = [](const std::string&) -> std::expected<void, std::string> {
        return std::unexpected(std::string(msg::kTimezoneUnavailable));
    };
    DeviceLocalExecutor executor{cells_, host_, pane_operations(), testing::standing_in(device_)};
    auto answer = executor.apply("settings.time-date-operation", kEffectKind,
                                 R"({"SetTimezone":{"timezone":"Europe/Berlin"}})", false);
    ASSERT_TRUE(std::holds_alternative<device_local::Started>(answer));
    const std::string key = std::get<device_local::Started>(answer).key;
    for (int turn = 0; turn < 5000 && is_running(cells_.status.get(), key); ++turn) {
        executor.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Failed{
                                       key, std::string(msg::kTimezoneUnavailable)}));
}

// A command the executor carries out itself never fails its start once the payload has read:
// a value outside its range or list is accepted and ends Failed with the refusal's text, at once
// for what needs no service, from the time service's worker for a zone; nothing is saved and
// the next command is accepted.
TEST_F(Executor, AnAppliedHereValueNoChoiceAllowsStartsAndEndsFailed) {
    struct Case {
        std::string_view command;
        std::string_view payload;
        std::string_view message;
    };
    const Case cases[] = {
        {"settings.input-operation", R"({"SetKeyRepeat":{"value":1.5}})", msg::kUnitInterval},
        {"settings.input-operation", R"({"SetKeyRepeat":{"value":-0.1}})", msg::kUnitInterval},
        {"settings.input-operation", R"({"SetMousePointerSpeed":{"value":2}})", msg::kUnitInterval},
        {"settings.input-operation", R"({"SetAccelerationProfile":{"profile":"adaptive"}})",
         msg::kUnsupportedAcceleration},
        {"settings.input-operation", R"({"SetComposeKey":{"key":"Nope"}})",
         msg::kUnsupportedComposeKey},
        {"settings.input-operation", R"({"SetActiveSource":{"label":"Klingon"}})",
         msg::kSourceNotInstalled},
        {"settings.keyboard-source-operation", R"({"Add":{"label":"Klingon"}})",
         msg::kSourceNotInstalled},
        {"settings.time-date-operation", R"({"SetTimezone":{"timezone":"Mars/Olympus"}})",
         msg::kTimezoneUnavailable},
        {"settings.time-date-operation", R"({"SetTimezone":{"timezone":"../../etc/passwd"}})",
         msg::kTimezoneUnavailable},
        {"settings.time-date-operation", R"({"SetTimezone":{"timezone":"/etc/passwd"}})",
         msg::kTimezoneUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const DeviceLocalAnswer answer = start(c.command, c.payload);
        const auto* started = std::get_if<device_local::Started>(&answer);
        ASSERT_NE(started, nullptr) << refusal_of(answer);
        for (int turn = 0; turn < 5000 && is_running(cells_.status.get(), started->key); ++turn) {
            executor_.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Failed{
                                           started->key, std::string(c.message)}));
    }
    EXPECT_FALSE(std::filesystem::exists(home_.settings_file()));
}

// What only the stored state can judge is judged under its lock: the failure arrives as the
// operation's status.
TEST_F(Executor, AFailureOfAnOperationCarriedOutAtOnceArrivesAsItsStatus) {
    auto answer = start("settings.keyboard-source-operation", R"({"MoveUp":{"index":0}})");
    ASSERT_TRUE(std::holds_alternative<device_local::Started>(answer)) << refusal_of(answer);
    const std::string key = std::get<device_local::Started>(answer).key;
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Failed{
                                       key, std::string(msg::kSourceCannotMoveUp)}));
}

// Whatever becomes of the pane, a handed-off operation ends, and the next one is accepted.
TEST_F(Executor, AHandedOffOperationNeverStaysRunning) {
    const std::string_view command = "settings.power-operation";
    const std::string_view payload = R"({"SetProfile":{"profile":"Balanced"}})";
    struct Case {
        std::string_view name;
        // What happens between the hand-off and the check.
        void (*after_hand_off)(DeviceLocalExecutor&, const DeviceLocalCells&, const std::string&);
        std::string_view message;
    };
    const Case cases[] = {
        {"the person moved to another section before the pane took it",
         [](DeviceLocalExecutor& executor, const DeviceLocalCells&, const std::string&) {
             executor.content_replaced(Section::About);
         },
         msg::kRequestNotTaken},
        {"the pane shown did not take it at its sync",
         [](DeviceLocalExecutor& executor, const DeviceLocalCells&, const std::string&) {
             executor.content_synced();
         },
         msg::kRequestNotTaken},
        {"the pane took it and was dropped before it finished",
         [](DeviceLocalExecutor& executor, const DeviceLocalCells& cells, const std::string&) {
             ASSERT_TRUE(take_operation_request<actions::PowerOperation>(cells.requests));
             executor.content_synced();
             executor.content_replaced(Section::Power);
         },
         msg::kPaneClosed},
        {"the caller cancelled it",
         [](DeviceLocalExecutor& executor, const DeviceLocalCells&, const std::string& key) {
             executor.abandon(key, "operation cancelled");
         },
         "operation cancelled"},
    };
    for (const Case& c : cases) {
        std::string key = hand_off(command, payload);
        c.after_hand_off(executor_, cells_, key);
        EXPECT_EQ(cells_.status.get(),
                  OperationStatus(operation_status::Failed{key, std::string(c.message)}))
            << c.name;
        EXPECT_TRUE(cells_.requests.get().empty()) << c.name;
        // A late answer of the dropped pane changes nothing.
        EXPECT_FALSE(publish_outcome(cells_.status, key, DeviceLocalOutcome::success("late")))
            << c.name;
        // The poll has seen the final status and cleared the application's flag.
        auto next = start("settings.storage-operation", R"("OpenDisks")", false);
        EXPECT_TRUE(std::holds_alternative<device_local::Started>(next)) << c.name;
        executor_.abandon(std::get<device_local::Started>(next).key, "reset");
    }
}

TEST_F(Executor, APaneThatKeepsItsOperationIsLeftToFinish) {
    std::string key =
        hand_off("settings.power-operation", R"({"SetAutoSuspend":{"enabled":true}})");
    // The owning section rebuilt before its sync: the new pane will take the request.
    executor_.content_replaced(Section::Power);
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}));
    auto taken = take_operation_request<actions::PowerOperation>(cells_.requests);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->key, key);
    executor_.content_synced();
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}));
    // Carried out by the pane: cancelling now, or late, or dropping it afterwards changes nothing.
    EXPECT_FALSE(executor_.abandon(key, "operation cancelled"));
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}));
    EXPECT_TRUE(publish_outcome(cells_.status, key, DeviceLocalOutcome::success("power updated")));
    executor_.content_replaced(Section::About);
    EXPECT_FALSE(executor_.abandon(key, "operation cancelled"));
    EXPECT_EQ(cells_.status.get(),
              OperationStatus(operation_status::Succeeded{key, "power updated"}));
}

// A pane that took its operation and closed while the operation's work went on (a save waiting
// for another program's lock) leaves that work's outcome: the operation ends with it, refused or
// done, rather than as failed by the closing, which would be untrue when the save lands.
TEST_F(Executor, AnOperationWhosePaneClosedEndsWithWhatItsWorkCameTo) {
    for (const DeviceLocalOutcome& outcome :
         {DeviceLocalOutcome::failure("\"Night light\" was not saved: another program is "
                                      "changing the settings"),
          DeviceLocalOutcome::success("Night Light turned on.")}) {
        const std::string key =
            hand_off("settings.power-operation", R"({"SetProfile":{"profile":"Balanced"}})");
        ASSERT_TRUE(take_operation_request<actions::PowerOperation>(cells_.requests));
        const LateOutcome late;
        leave_outcome(key, late);
        executor_.content_synced();
        executor_.content_replaced(Section::About);
        executor_.poll();
        EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}));
        late.give(outcome);
        executor_.poll();
        EXPECT_EQ(cells_.status.get(), final_status(key, outcome));
        auto next = start("settings.storage-operation", R"("OpenDisks")", false);
        ASSERT_TRUE(std::holds_alternative<device_local::Started>(next));
        executor_.abandon(std::get<device_local::Started>(next).key, "reset");
    }
}

TEST_F(Executor, CancellingAnotherKeyLeavesTheRunningOperation) {
    std::string key = hand_off("settings.storage-operation", R"("OpenBackups")");
    executor_.abandon(R"(settings.storage-operation:"OpenDisks")", "operation cancelled");
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}));
    EXPECT_FALSE(cells_.requests.get().empty());
}

constexpr std::string_view kAgentModelCommand = "settings.agent-model-operation";
constexpr std::string_view kStaging = R"("StageAccelerator")";

// Accelerator staging runs in a lane of its own: its helper may take half an hour, and meanwhile
// every other change is still accepted, while a second staging waits for the first.
TEST_F(Executor, StagingHoldsOnlyItsOwnLane) {
    auto answer = start(kAgentModelCommand, kStaging);
    const auto* started = std::get_if<device_local::Started>(&answer);
    ASSERT_NE(started, nullptr) << refusal_of(answer);
    const std::string staging = started->key;
    EXPECT_EQ(started->lane, DeviceLocalLane::staging);
    EXPECT_EQ(cells_.staging_status.get(), OperationStatus(operation_status::Running{staging}));
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Idle{}));
    EXPECT_EQ(cells_.requests.get().key, staging);

    // While its request waits untaken, the shared request cell is not overwritten.
    const std::string_view power = R"({"SetAutoSuspend":{"enabled":true}})";
    EXPECT_EQ(refusal_of(executor_.apply("settings.power-operation", kEffectKind, power, false,
                                         true)),
              msg::kStillRunning);
    ASSERT_TRUE(take_operation_request<actions::AgentModelOperation>(cells_.requests));
    executor_.content_synced();
    // Taken: the pane answers it from now on, even once it has closed.
    executor_.content_replaced(Section::Power);
    EXPECT_EQ(cells_.staging_status.get(), OperationStatus(operation_status::Running{staging}));

    struct Case {
        std::string_view name;
        std::string_view command;
        std::string_view payload;
        bool shared_in_flight;
        std::string_view refusal;  // empty: started
    };
    const Case cases[] = {
        {"a change of another pane", "settings.power-operation", power, false, {}},
        {"another model manager command", kAgentModelCommand, R"({"Start":{"id":"m1"}})", false,
         {}},
        {"a second staging", kAgentModelCommand, kStaging, false, msg::kStillRunning},
        {"a change while the shared lane is busy", "settings.power-operation", power, true,
         msg::kStillRunning},
    };
    for (const Case& c : cases) {
        auto next = executor_.apply(c.command, kEffectKind, c.payload, c.shared_in_flight, true);
        if (c.refusal.empty()) {
            const auto* ran = std::get_if<device_local::Started>(&next);
            ASSERT_NE(ran, nullptr) << c.name << ": " << refusal_of(next);
            EXPECT_EQ(ran->lane, DeviceLocalLane::shared) << c.name;
            cells_.requests.publish(OperationRequest{});
            publish_outcome(cells_.status, ran->key, DeviceLocalOutcome::success("done"));
        } else {
            EXPECT_EQ(refusal_of(next), c.refusal) << c.name;
        }
        EXPECT_EQ(cells_.staging_status.get(), OperationStatus(operation_status::Running{staging}))
            << c.name;
    }
    // A busy shared lane does not hold staging up.
    publish_outcome(cells_.staging_status, staging, DeviceLocalOutcome::success("accepted"));
    auto again = executor_.apply(kAgentModelCommand, kEffectKind, kStaging, true, false);
    ASSERT_TRUE(std::holds_alternative<device_local::Started>(again)) << refusal_of(again);
}

TEST_F(Executor, AStagingNoPaneTakesOrTheCallerCancelsEndsInItsLane) {
    std::string key = hand_off(kAgentModelCommand, kStaging);
    executor_.content_synced();
    EXPECT_EQ(cells_.staging_status.get(),
              OperationStatus(operation_status::Failed{key, std::string(msg::kRequestNotTaken)}));
    EXPECT_TRUE(cells_.requests.get().empty());
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Idle{}));

    // Cancelled before its pane took it: withdrawn, nothing of it lands.
    cells_.staging_status.publish(operation_status::Idle{});
    key = hand_off(kAgentModelCommand, kStaging);
    EXPECT_TRUE(executor_.abandon(key, "operation cancelled"));
    EXPECT_TRUE(cells_.requests.get().empty());
    EXPECT_EQ(cells_.staging_status.get(),
              OperationStatus(operation_status::Failed{key, "operation cancelled"}));

    // Taken by its pane, then cancelled: the pane carries it out, and its answer is the outcome.
    cells_.staging_status.publish(operation_status::Idle{});
    key = hand_off(kAgentModelCommand, kStaging);
    ASSERT_TRUE(take_operation_request<actions::AgentModelOperation>(cells_.requests));
    EXPECT_FALSE(executor_.abandon(key, "operation cancelled"));
    executor_.content_synced();
    EXPECT_FALSE(executor_.abandon(key, "operation cancelled"));
    EXPECT_TRUE(publish_outcome(cells_.staging_status, key, DeviceLocalOutcome::success("staged")));
    EXPECT_EQ(cells_.staging_status.get(),
              OperationStatus(operation_status::Succeeded{key, "staged"}));
}

// Through the window's action host: while BlueZ does not answer the check of a Pair, the loop
// turns and the host answers the caller; the refusal arrives once BlueZ answers, as the
// invocation's outcome with BlueZ's text.
TEST(SilentDevice, TheLoopTurnsWhileACheckWaitsForTheDevice) {
    using mirn::ui::host::OutcomeState;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    const BluetoothAccess silent{[gate] {
        gate.wait();
        return std::expected<std::vector<BluetoothDeviceState>, std::string>(
            std::unexpected("BlueZ is not running on this system"));
    }};
    testing::PaneFixture fixture(
        [](const PaneInputs& in) { return make_section_pane(Section::Bluetooth, in); },
        Section::Bluetooth, {1280, 800}, testing::standing_in(silent));
    fixture.turn();

    const auto started =
        fixture.start_operation("settings.bluetooth-operation", kEffectKind,
                                R"({"Pair":{"path":"/org/bluez/hci0/dev_00_1B_66_C4_52_8E"}})");
    ASSERT_EQ(started.state, OutcomeState::Pending) << started.message.value_or("");
    for (int turn = 0; turn < 5; ++turn) {
        fixture.turn();
        EXPECT_NE(fixture.snapshot(), "");
        EXPECT_EQ(fixture.poll(started).state, OutcomeState::Pending);
    }
    // A second change while the first is still checked waits its turn.
    const auto second = fixture.start_operation("settings.power-operation", kEffectKind,
                                                R"({"SetAutoSuspend":{"enabled":true}})");
    EXPECT_EQ(second.state, OutcomeState::Failed);
    EXPECT_EQ(second.message, std::string(msg::kStillRunning));

    release.set_value();
    auto ended = fixture.poll(started);
    for (int turn = 0; turn < 5000 && !ended.is_final(); ++turn) {
        fixture.turn();
        ended = fixture.poll(started);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(ended.state, OutcomeState::Failed);
    EXPECT_EQ(ended.message, "BlueZ is not running on this system");
}

// Another program holds the preferences' lock: an input change is accepted at once, without the
// caller waiting for the lock, and lands once the lock is free; held past the lock's patience, the
// change fails with the store's text.
class HeldPreferences : public Executor {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(home_.settings_file().parent_path());
        hold();
    }
    void hold() {
        other_ = ::open((home_.settings_file().string() + ".lock").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other_, 0);
        ASSERT_EQ(::flock(other_, LOCK_EX), 0);
    }
    void TearDown() override {
        release();
        mirn::settings_store::drain_saves();
    }
    void release() {
        if (other_ >= 0) ::close(other_);
        other_ = -1;
    }
    // The status once it is final, polling as the application's syncs do.
    OperationStatus final_status_of(const std::string& key) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (is_running(cells_.status.get(), key) &&
               std::chrono::steady_clock::now() < deadline) {
            executor_.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return cells_.status.get();
    }

    int other_ = -1;
};

constexpr std::string_view kTapToClickOff = R"({"SetTapToClick":{"enabled":false}})";

TEST_F(HeldPreferences, AChangeIsAcceptedAtOnceAndLandsWhenTheLockIsFree) {
    const std::string key = hand_off("settings.input-operation", kTapToClickOff);
    // The answer came while the lock was still held, so nothing waited for it.
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Running{key}));
    executor_.poll();
    EXPECT_EQ(host_.rebuilds, 0);
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        release();
    });
    const OperationStatus status = final_status_of(key);
    later.join();
    EXPECT_EQ(status, OperationStatus(operation_status::Succeeded{key, "tap to click updated"}));
    EXPECT_FALSE(load_preferences().input.tap_to_click);
    EXPECT_EQ(host_.rebuilds, 1);
}

// A value outside its range needs no stored state: it ends Failed at once, lock or no lock.
TEST_F(HeldPreferences, AValueOutsideItsRangeFailsWithoutWaitingForTheLock) {
    const DeviceLocalAnswer answer = start("settings.input-operation",
                                           R"({"SetKeyRepeat":{"value":1.5}})");
    const auto* started = std::get_if<device_local::Started>(&answer);
    ASSERT_NE(started, nullptr) << refusal_of(answer);
    EXPECT_EQ(cells_.status.get(), OperationStatus(operation_status::Failed{
                                       started->key, std::string(msg::kUnitInterval)}));
    EXPECT_EQ(host_.rebuilds, 1);
}

TEST_F(HeldPreferences, HeldPastThePatienceTheChangeFailsWithTheStoresText) {
    // The writer's patience, shortened so that it ends well within the wait below.
    mirn::settings_store::set_deferred_save_patience(std::chrono::seconds(1));
    const std::string key = hand_off("settings.input-operation", kTapToClickOff);
    mirn::settings_store::set_deferred_save_patience(mirn::settings_store::kDeferredSavePatience);
    EXPECT_EQ(final_status_of(key),
              OperationStatus(operation_status::Failed{
                  key, "could not persist input preferences: another program is changing the "
                       "settings; try again in a moment"}));
    release();
    EXPECT_TRUE(load_preferences().input.tap_to_click);
}

// A cancel while the change still waits for the lock withdraws it: the answer is cancelled and
// nothing of it lands once the lock is free. A change whose save has run ends with its outcome.
TEST_F(HeldPreferences, ACancelWithdrawsAChangeOnlyWhileItWaitsForTheLock) {
    const std::string waiting = hand_off("settings.input-operation", kTapToClickOff);
    EXPECT_TRUE(executor_.abandon(waiting, "operation cancelled"));
    EXPECT_EQ(cells_.status.get(),
              OperationStatus(operation_status::Failed{waiting, "operation cancelled"}));
    release();
    mirn::settings_store::drain_saves();
    executor_.poll();
    EXPECT_EQ(cells_.status.get(),
              OperationStatus(operation_status::Failed{waiting, "operation cancelled"}));
    EXPECT_TRUE(load_preferences().input.tap_to_click) << "a cancelled change landed";
    EXPECT_EQ(host_.rebuilds, 0);

    // Saved already, its outcome not yet told: too late to withdraw.
    hold();
    const std::string saved = hand_off("settings.input-operation", kTapToClickOff);
    release();
    mirn::settings_store::drain_saves();
    EXPECT_FALSE(executor_.abandon(saved, "operation cancelled"));
    EXPECT_EQ(final_status_of(saved),
              OperationStatus(operation_status::Succeeded{saved, "tap to click updated"}));
    EXPECT_FALSE(load_preferences().input.tap_to_click);
}

}  // namespace
}  // namespace settings
