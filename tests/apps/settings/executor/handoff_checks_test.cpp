// The checks a handed-off operation passes, against the simulated device's seeded state and,
// for displays, against outputs described here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "executor_env.hpp"
#include "panes/bluetooth/bluetooth_checks.hpp"
#include "panes/displays/display_checks.hpp"
#include "panes/network/network_checks.hpp"
#include "panes/power/power_checks.hpp"
#include "panes/printers/printer_checks.hpp"
#include "panes/sound/audio_checks.hpp"
#include "panes/updates/update_checks.hpp"
#include "sim_device/device_state.hpp"

namespace settings {
namespace {

namespace act = actions;
namespace msg = executor_message;
using testing::PrivateHome;

// The refusal as text; "" when the operation passes.
std::string text(const Refusal& refusal) { return refusal.value_or(""); }

// Parses the payload as an operation of type T. A payload that fails to parse is reported as a
// non-fatal failure that names the payload. The test then goes on with a default-built T, so one
// bad payload does not hide the cases after it.
template <class T>
T parsed(std::string_view payload) {
    auto operation = act::parse_operation<T>(payload);
    EXPECT_TRUE(operation.has_value()) << payload;
    return operation.value_or(T{});
}

// One case for a checker: a payload and the refusal text expected for it. The expected text is
// compared with text(), so an empty refusal means the check must return no refusal at all.
struct Case {
    std::string_view payload;
    std::string_view refusal;  // "" when accepted
};

// Fixture for checks against the simulated device's seeded document. home_ is declared before the
// live accesses, so it is constructed before them and destroyed after them. Each test gets a fresh
// fixture, so edits one test makes to the document do not reach the next.
class SeededDevice : public ::testing::Test {
  protected:
    template <class T, class Check>
    void expect_cases(std::span<const Case> cases, Check check) {
        for (const Case& c : cases) {
            EXPECT_EQ(text(check(parsed<T>(c.payload))), c.refusal) << c.payload;
        }
    }

    // The checks read the device document at home_.device_file().
    // PrintListsThatCannotBeReadAreEmpty relies on this when it overwrites that file.
    PrivateHome home_;
    PowerAccess power_ = live_power_access();
    NetworkAccess network_ = live_network_access();
    BluetoothAccess bluetooth_ = live_bluetooth_access();
    PrinterAccess printers_ = live_printer_access();
    SoundAccess sound_ = live_sound_access();
};

// The expected refusals show two rules. Names are matched exactly, so "Performance" passes and
// "performance" does not. A label is judged per setting: "45 minutes" is refused for the blank
// timeout but accepted as a suspend timeout. With the "turbo" profile, "2 hours" gets the
// suspend-label refusal while "Never" gets the profile refusal, so the label is checked before the
// profile.
TEST_F(SeededDevice, Power) {
    const Case cases[] = {
        {R"({"SetChargeLimit":{"percent":80}})", ""},
        {R"({"SetChargeLimit":{"percent":75}})", msg::kChargeCapUnavailable},
        {R"({"SetProfile":{"profile":"Performance"}})", ""},
        {R"({"SetProfile":{"profile":"performance"}})", msg::kUnsupportedProfile},
        {R"({"SetAutoSuspend":{"enabled":false}})", ""},
        {R"({"SetBlankTimeout":{"label":"1 minute"}})", ""},
        {R"({"SetBlankTimeout":{"label":"45 minutes"}})", msg::kUnsupportedBlank},
        {R"({"SetLockTimeout":{"label":"1 hour"}})", msg::kUnsupportedLock},
        {R"({"SetSuspendTimeout":{"profile":"saver","label":"45 minutes"}})", ""},
        {R"({"SetSuspendTimeout":{"profile":"turbo","label":"2 hours"}})",
         msg::kUnsupportedSuspend},
        {R"({"SetSuspendTimeout":{"profile":"turbo","label":"Never"}})",
         msg::kUnsupportedProfileTimeout},
        {R"({"SetLidAction":{"action":"Lock screen"}})", ""},
        {R"({"SetPowerKeyAction":{"action":"Hibernate"}})", msg::kUnsupportedPowerAction},
        {R"({"SetCriticalAction":{"action":"Do nothing"}})", ""},
    };
    // check_power works from the parsed operation and the live power access. It returns no refusal
    // when the operation may go ahead.
    expect_cases<act::PowerOperation>(
        cases, [&](const act::PowerOperation& op) { return check_power(op, power_); });
}

// Once charge_control is gone from the battery entry, the 80 percent limit that Power accepts is
// refused. The text is the same one given to the 75 percent request.
TEST_F(SeededDevice, ChargeLimitWithoutChargeControl) {
    // The callback edits the parsed device document in place. update's result has a value when the
    // edit went through.
    auto removed = mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        doc["battery"].erase("charge_control");
        return true;
    });
    // The check must run against the edited document. Without the edit, the seeded cap would still
    // accept 80.
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(text(check_power(parsed<act::PowerOperation>(R"({"SetChargeLimit":{"percent":80}})"),
                               power_)),
              msg::kChargeCapUnavailable);
}

// A cap nobody could read is refused with the same text as a missing one.
TEST_F(SeededDevice, ChargeLimitWhileChargeControlCannotBeRead) {
    // The key still exists but now holds a string instead of the expected structure. This covers a
    // value that is present but cannot be read, as opposed to one that is missing.
    ASSERT_TRUE(mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        doc["battery"]["charge_control"] = "unreadable";
        return true;
    }));
    EXPECT_EQ(text(check_power(parsed<act::PowerOperation>(R"({"SetChargeLimit":{"percent":80}})"),
                               power_)),
              msg::kChargeCapUnavailable);
}

// The wired switch is accepted only while the document says a wired device is present. The Wi-Fi
// switch does not depend on that flag. An error from the access reaches the caller as the refusal
// text, unchanged.
TEST_F(SeededDevice, Network) {
    const std::string_view wired = R"({"SetWiredEnabled":{"enabled":true}})";
    const std::string_view wifi = R"({"SetWifiEnabled":{"enabled":true}})";
    EXPECT_EQ(text(check_network(parsed<act::NetworkOperation>(wired), network_)), "");

    ASSERT_TRUE(mirn::sim_device::update([](mirn::sim_device::Json& doc) {
                    doc["network"]["wired"]["present"] = false;
                    return true;
                }).has_value());
    EXPECT_EQ(text(check_network(parsed<act::NetworkOperation>(wired), network_)),
              msg::kWiredUnavailable);
    EXPECT_EQ(text(check_network(parsed<act::NetworkOperation>(wifi), network_)), "");

    // The copy keeps every other live member of network_. Only wired_present is replaced, so the
    // failure is isolated to that one query.
    NetworkAccess failing = network_;
    failing.wired_present = [] {
        return std::expected<bool, std::string>(std::unexpected("network service is not running"));
    };
    EXPECT_EQ(text(check_network(parsed<act::NetworkOperation>(wired), failing)),
              "network service is not running");
}

// Each operation is accepted only from the matching device state: Pair for an unpaired device,
// Connect for paired but not connected, Disconnect for connected, and Forget for paired. A known
// device in the wrong state gets kBluetoothChanged. A path that matches no device exactly gets
// kBluetoothGone; the AC_80 path cut short by one digit is such a path.
TEST_F(SeededDevice, Bluetooth) {
    // Seeded: AC_80 paired and connected, F4_73 paired only, 00_1B neither.
    const Case cases[] = {
        {R"({"Pair":{"path":"/org/bluez/hci0/dev_00_1B_66_C4_52_8E"}})", ""},
        {R"({"Pair":{"path":"/org/bluez/hci0/dev_F4_73_35_9A_10_C2"}})", msg::kBluetoothChanged},
        {R"({"Connect":{"path":"/org/bluez/hci0/dev_F4_73_35_9A_10_C2"}})", ""},
        {R"({"Connect":{"path":"/org/bluez/hci0/dev_00_1B_66_C4_52_8E"}})", msg::kBluetoothChanged},
        {R"({"Connect":{"path":"/org/bluez/hci0/dev_AC_80_0A_11_22_33"}})", msg::kBluetoothChanged},
        {R"({"Disconnect":{"path":"/org/bluez/hci0/dev_AC_80_0A_11_22_33"}})", ""},
        {R"({"Disconnect":{"path":"/org/bluez/hci0/dev_F4_73_35_9A_10_C2"}})",
         msg::kBluetoothChanged},
        {R"({"Forget":{"path":"/org/bluez/hci0/dev_F4_73_35_9A_10_C2"}})", ""},
        {R"({"Forget":{"path":"/org/bluez/hci0/dev_00_1B_66_C4_52_8E"}})", msg::kBluetoothChanged},
        {R"({"Forget":{"path":"/org/bluez/hci0/dev_AC_80_0A_11_22_3"}})", msg::kBluetoothGone},
        {R"({"SetPowered":{"enabled":false}})", ""},
        {R"("StartScan")", ""},
    };
    expect_cases<act::BluetoothOperation>(
        cases, [&](const act::BluetoothOperation& op) { return check_bluetooth(op, bluetooth_); });

    // With a device list that cannot be read, Pair is refused with the list's own error text.
    // Refresh still passes, so it does not depend on that list.
    BluetoothAccess failing = bluetooth_;
    failing.devices = [] {
        return std::expected<std::vector<BluetoothDeviceState>, std::string>(
            std::unexpected("Bluetooth adapter is off"));
    };
    EXPECT_EQ(
        text(check_bluetooth(parsed<act::BluetoothOperation>(R"({"Pair":{"path":"/x"}})"), failing)),
        "Bluetooth adapter is off");
    EXPECT_EQ(text(check_bluetooth(parsed<act::BluetoothOperation>(R"("Refresh")"), failing)), "");
}

// Queue names and job ids are matched exactly: "photo_inkjet" is gone. "Office_LaserJet-14" is
// gone even though it is a prefix of the live job id "-143". Asking for the state a queue already
// has, such as enabling the enabled queue, is refused as kQueueChanged.
TEST_F(SeededDevice, Printers) {
    // Seeded: Office_LaserJet enabled, Photo_Inkjet paused.
    const Case cases[] = {
        {R"({"SetDefault":{"name":"Photo_Inkjet"}})", ""},
        {R"({"Remove":{"name":"photo_inkjet"}})", msg::kQueueGone},
        {R"({"SetEnabled":{"name":"Photo_Inkjet","enabled":true}})", ""},
        {R"({"SetEnabled":{"name":"Photo_Inkjet","enabled":false}})", msg::kQueueChanged},
        {R"({"SetEnabled":{"name":"Office_LaserJet","enabled":true}})", msg::kQueueChanged},
        {R"({"SetEnabled":{"name":"Office_LaserJet","enabled":false}})", ""},
        {R"({"SetEnabled":{"name":"Gone","enabled":false}})", msg::kQueueGone},
        {R"({"CancelJob":{"id":"Office_LaserJet-143"}})", ""},
        {R"({"RetryJob":{"id":"Office_LaserJet-14"}})", msg::kJobGone},
        {R"("Discover")", ""},
    };
    expect_cases<act::PrinterOperation>(
        cases, [&](const act::PrinterOperation& op) { return check_printer(op, printers_); });
}

// The std::ofstream temporary is closed at the end of its statement, so the broken text is already
// on disk when the checks run. A queue and a job that exist in the seed are then refused as gone:
// a list that cannot be read counts as empty rather than as an error.
TEST_F(SeededDevice, PrintListsThatCannotBeReadAreEmpty) {
    // A device document that exists but cannot be read fails every list.
    std::ofstream(home_.device_file(), std::ios::trunc) << "{ not json";
    EXPECT_EQ(
        text(check_printer(
            parsed<act::PrinterOperation>(R"({"CancelJob":{"id":"Office_LaserJet-143"}})"), printers_)),
        msg::kJobGone);
    EXPECT_EQ(
        text(check_printer(
            parsed<act::PrinterOperation>(R"({"SetDefault":{"name":"Office_LaserJet"}})"), printers_)),
        msg::kQueueGone);
}

// Output volume is accepted at 0.0 and 1.0, and just outside those values is refused. For stream
// volume, 1.5 on the unknown stream 999 gets the volume refusal while 0.5 gets the stream refusal,
// so the range is checked before the stream is looked up. Devices must be of the right direction:
// sink 48 is refused as an input, and the recording stream 120 is refused as playback.
TEST_F(SeededDevice, Sound) {
    // Seeded: sinks 48 63 71, sources 50 52, playback 101 102, recording 120, cards 40 and 41
    // (card 40's profile 3 unavailable).
    const Case cases[] = {
        {R"({"SetOutputVolume":{"value":1.0}})", ""},
        {R"({"SetOutputVolume":{"value":0.0}})", ""},
        {R"({"SetOutputVolume":{"value":-0.1}})", msg::kOutputVolume},
        {R"({"SetOutputVolume":{"value":1.01}})", msg::kOutputVolume},
        {R"({"SetInputVolume":{"value":2}})", msg::kInputVolume},
        {R"({"SetBalance":{"value":-1}})", msg::kBalance},
        {R"({"SetDeviceProfile":{"device_id":40,"profile_index":2}})", ""},
        {R"({"SetDeviceProfile":{"device_id":40,"profile_index":3}})", msg::kAudioProfileGone},
        {R"({"SetDeviceProfile":{"device_id":40,"profile_index":9}})", msg::kAudioProfileGone},
        {R"({"SetDeviceProfile":{"device_id":42,"profile_index":0}})", msg::kAudioHardwareGone},
        {R"({"RouteStream":{"stream_id":101,"playback":true,"device_id":63}})", ""},
        {R"({"RouteStream":{"stream_id":101,"playback":true,"device_id":null}})", ""},
        {R"({"RouteStream":{"stream_id":120,"playback":true,"device_id":null}})",
         msg::kAudioStreamGone},
        {R"({"RouteStream":{"stream_id":120,"playback":false,"device_id":52}})", ""},
        {R"({"RouteStream":{"stream_id":120,"playback":false,"device_id":63}})",
         msg::kAudioRouteGone},
        {R"({"SetStreamVolume":{"stream_id":999,"value":1.5}})", msg::kStreamVolume},
        {R"({"SetStreamVolume":{"stream_id":999,"value":0.5}})", msg::kAudioStreamGone},
        {R"({"SetStreamMuted":{"stream_id":120,"muted":true}})", ""},
        {R"({"SelectOutput":{"device_id":71}})", ""},
        {R"({"SelectOutput":{"device_id":50}})", msg::kAudioOutputGone},
        {R"({"SelectInput":{"device_id":48}})", msg::kAudioInputGone},
        {R"({"RoutePlayback":{"stream_id":120,"device_id":48}})", msg::kPlaybackGone},
        {R"({"RoutePlayback":{"stream_id":102,"device_id":52}})", msg::kAudioOutputGone},
        {R"({"RouteRecording":{"stream_id":120,"device_id":52}})", ""},
        {R"({"RouteRecording":{"stream_id":101,"device_id":52}})", msg::kRecordingGone},
        {R"({"RouteRecording":{"stream_id":120,"device_id":48}})", msg::kAudioInputGone},
        {R"("ToggleDiagnostics")", ""},
    };
    // The inventory is read once, and every case is checked against that same snapshot.
    // check_audio takes the inventory rather than the access.
    const AudioInventory graph = sound_.audio_inventory();
    expect_cases<act::AudioOperation>(
        cases, [&](const act::AudioOperation& op) { return check_audio(op, graph); });
}

// NaN and both infinities must get the range refusal. Comparisons with NaN are all false, so a
// plain bounds test would let NaN through. An empty inventory and an empty access are enough here,
// so the range is judged before any device is consulted.
TEST(AudioRange, NotANumberIsOutOfRange) {
    const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        EXPECT_EQ(text(check_audio(act::audio::SetOutputVolume{value}, {})), msg::kOutputVolume);
        EXPECT_EQ(text(check_display(act::display::SetBrightness{value}, {})), msg::kBrightness);
    }
}

// check_update takes no access. Only the schedule name is compared, and it is matched exactly:
// "daily" is refused where "Daily" passes. Rollback and SetMetered pass as they are.
TEST(UpdateChecks, OnlyTheScheduleIsChecked) {
    const Case cases[] = {
        {R"({"SetSchedule":{"schedule":"System schedule"}})", ""},
        {R"({"SetSchedule":{"schedule":"Daily"}})", ""},
        {R"({"SetSchedule":{"schedule":"daily"}})", msg::kUnsupportedSchedule},
        {R"({"SetSchedule":{"schedule":"Monthly"}})", msg::kUnsupportedSchedule},
        {R"("Rollback")", ""},
        {R"({"SetMetered":{"allowed":true}})", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(check_update(parsed<act::UpdateOperation>(c.payload))), c.refusal)
            << c.payload;
    }
}

// Two outputs: eDP-1 with HDR, two modes and a profile table; DP-2 with nothing.
DisplayAccess displays(int* lookups) {
    DisplayAccess access;
    access.live_output = [lookups](const std::string& connector)
        -> std::expected<mirn::settings_store::hardware::OutputDescriptor, std::string> {
        // Counted on every call. This lets the test require exactly one lookup for an operation
        // tied to an output, and none for a global one.
        ++*lookups;
        mirn::settings_store::hardware::OutputDescriptor output;
        output.connector = connector;
        if (connector == "eDP-1") {
            output.modes = {{2560, 1600, 165000}, {1920, 1200, 60000}};
            output.profile_ids = {"srgb.icc", "p3.icc"};
            // Profile ids map to display names. The expected refusals below show that a label is
            // accepted only in the form "name · id", as in "sRGB · srgb.icc".
            output.profile_names = {{"srgb.icc", "sRGB"}, {"p3.icc", "Display P3"}};
            output.hdr_available = true;
            // The panel does not rotate: turning it is refused when the layout is applied.
            output.transforms = {mirn::settings_store::hardware::OutputTransform::normal};
            // Nor does it scale (as on X): that too is refused when the layout is applied.
            output.scales = std::vector<double>{1.0};
            return output;
        }
        // DP-2 resolves with an empty descriptor: no modes, no profiles, and HDR not set.
        if (connector == "DP-2") return output;
        return std::unexpected(std::string("display output is no longer available"));
    };
    return access;
}

TEST(DisplayChecks, AgainstTheLiveOutput) {
    // The label is built by OutputMode itself, so the case follows its format. The bare "1920 ×
    // 1200" is refused.
    const std::string mode_label =
        mirn::settings_store::hardware::OutputMode{1920, 1200, 60000}.label();
    // Labels of 160 and 161 characters mark the limit: 160 passes and 161 is refused, for both
    // position and mirror. Both are still counted as one lookup.
    const std::string label160(160, 'x');
    const std::string label161(161, 'x');
    const std::string position160 =
        R"({"SetPosition":{"connector":"DP-2","label":")" + label160 + R"("}})";
    const std::string position161 =
        R"({"SetPosition":{"connector":"DP-2","label":")" + label161 + R"("}})";
    struct DisplayCase {
        std::string payload;
        std::string_view refusal;
        bool looks_up_output;
    };
    // Rotation and output scale on eDP-1 pass here even though that panel offers only normal and
    // 1.0. A SetColorProfile is matched by id, so "Display P3" is refused. HDR on DP-2 is refused
    // even when disabling it.
    const DisplayCase cases[] = {
        {R"({"SetBrightness":{"value":0.5}})", "", false},
        {R"({"SetNightLightTemperature":{"label":"Warm · 3700 K"}})", "", false},
        {R"({"SetNightLightTemperature":{"label":"Warm"}})", msg::kUnsupportedWarmth, false},
        {R"({"SetScale":{"label":"110%"}})", msg::kUnsupportedScale, false},
        {R"({"SetScale":{"label":"175%"}})", "", false},
        {R"("Revert")", "", false},
        {R"({"SetPrimary":{"connector":"HDMI-1","primary":true}})",
         "display output is no longer available", true},
        {R"({"SetEnabled":{"connector":"DP-2","enabled":false}})", "", true},
        {R"({"SetOutputScale":{"connector":"DP-2","label":"110%"}})", msg::kUnsupportedOutputScale,
         true},
        {R"({"SetOutputScale":{"connector":"eDP-1","label":"125%"}})", "", true},
        {position160, "", true},
        {position161, msg::kPositionTooLong, true},
        {R"({"SetMirror":{"connector":"DP-2","label":")" + label161 + R"("}})",
         msg::kMirrorTooLong, true},
        {R"({"SetModeLabel":{"connector":"eDP-1","label":")" + mode_label + R"("}})", "", true},
        {R"({"SetModeLabel":{"connector":"DP-2","label":")" + mode_label + R"("}})",
         msg::kModeUnsupported, true},
        {R"({"SetModeLabel":{"connector":"eDP-1","label":"1920 × 1200"}})", msg::kModeUnsupported,
         true},
        {R"({"SetTransformLabel":{"connector":"DP-2","label":"Portrait left"}})", "", true},
        {R"({"SetTransformLabel":{"connector":"DP-2","label":"portrait"}})",
         msg::kUnsupportedOrientation, true},
        {R"({"SetColorProfileLabel":{"connector":"DP-2","label":"System default"}})", "", true},
        {R"({"SetColorProfileLabel":{"connector":"eDP-1","label":"sRGB · srgb.icc"}})", "", true},
        {R"({"SetColorProfileLabel":{"connector":"eDP-1","label":"srgb.icc · sRGB"}})",
         msg::kColourProfileGone, true},
        {R"({"SetMode":{"connector":"eDP-1","mode":{"width":2560,"height":1600,"refresh_mhz":165000}}})",
         "", true},
        {R"({"SetMode":{"connector":"eDP-1","mode":{"width":2560,"height":1600,"refresh_mhz":60000}}})",
         msg::kModeUnsupported, true},
        {R"({"SetTransform":{"connector":"DP-2","transform":"rotate90"}})", "", true},
        {R"({"SetTransform":{"connector":"eDP-1","transform":"rotate90"}})", "", true},
        {R"({"SetTransformLabel":{"connector":"eDP-1","label":"Upside down"}})", "", true},
        {R"({"SetHdr":{"connector":"DP-2","enabled":false}})", msg::kHdrUnavailable, true},
        {R"({"SetHdr":{"connector":"eDP-1","enabled":true}})", "", true},
        {R"({"SetVrr":{"connector":"eDP-1","enabled":true}})", msg::kVrrUnavailable, true},
        {R"({"SetColorProfile":{"connector":"DP-2","profile":null}})", "", true},
        {R"({"SetColorProfile":{"connector":"eDP-1","profile":"p3.icc"}})", "", true},
        {R"({"SetColorProfile":{"connector":"eDP-1","profile":"Display P3"}})",
         msg::kColourProfileGone, true},
    };
    // A fresh counter and access for each case, so lookup counts do not add up across cases.
    for (const DisplayCase& c : cases) {
        int lookups = 0;
        DisplayAccess access = displays(&lookups);
        EXPECT_EQ(text(check_display(parsed<act::DisplayOperation>(c.payload), access)), c.refusal)
            << c.payload;
        EXPECT_EQ(lookups, c.looks_up_output ? 1 : 0) << c.payload;
    }
}

}  // namespace
}  // namespace settings
