/*
 * Checks how SimDisplayBackend turns the simulated device's "display" member into a hardware
 * snapshot and a display configuration. Each test first creates a ScopedDeviceState, whose path()
 * names the device file that some tests overwrite directly. set_display replaces only the
 * "display" member through sim_device::update, and then the backend is asked. The cases cover the
 * seeded device, reading outputs while dropping entries or values of the wrong JSON type, reading
 * the configuration, and a device file that cannot be parsed.
 */
#include "settings_store/hardware/sim_display_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace mirn::settings_store::hardware {
namespace {

// The callback edits the "display" member in place and returns true, so the other members of the
// device document stay as they were. ASSERT_TRUE returns only from this helper, so a failed write
// is reported but the calling test carries on.
void set_display(const char* json) {
    const auto written = mirn::sim_device::update([&](mirn::sim_device::Json& doc) {
        doc["display"] = mirn::sim_device::Json::parse(json);
        return true;
    });
    ASSERT_TRUE(written.has_value()) << written.error().message;
}

// The outputs are read by index, so the order matters here: the built-in panel comes first and the
// external monitor second.
TEST(SimDisplayBackend, SeededDeviceHasItsPanelAndAMonitor) {
    const mirn::sim_device::ScopedDeviceState state;
    const auto snapshot = SimDisplayBackend{}.snapshot();
    ASSERT_TRUE(snapshot.outputs.has_value());
    ASSERT_EQ(snapshot.outputs->size(), 2U);
    EXPECT_EQ((*snapshot.outputs)[0].connector, "eDP-1");
    EXPECT_TRUE((*snapshot.outputs)[0].built_in);
    EXPECT_TRUE((*snapshot.outputs)[0].connected);
    EXPECT_EQ((*snapshot.outputs)[1].connector, "DP-2");
    EXPECT_EQ((*snapshot.outputs)[1].display_name, "DELL U2720Q");
    EXPECT_FALSE((*snapshot.outputs)[1].built_in);

    // Both outputs offer modes and profiles, and the seeded arrangement is a valid one for
    // them, so display changes can be checked against the simulated device.
    std::vector<OutputCapabilities> capabilities;
    // Each output's current mode must be one of its own modes. The capabilities built from each
    // output are what validate_for checks the seeded configuration against further down.
    for (const OutputDescriptor& output : *snapshot.outputs) {
        EXPECT_FALSE(output.modes.empty()) << output.connector;
        ASSERT_TRUE(output.current_mode.has_value()) << output.connector;
        EXPECT_NE(std::find(output.modes.begin(), output.modes.end(), *output.current_mode),
                  output.modes.end())
            << output.connector;
        EXPECT_FALSE(output.profile_ids.empty()) << output.connector;
        capabilities.push_back({output.connector, output.display_name, output.modes,
                                output.profile_ids, output.hdr_available, output.vrr_available});
    }
    const DisplayConfig config = SimDisplayBackend{}.config();
    EXPECT_EQ(config.outputs.size(), 2U);
    // has_value means the seeded arrangement fits the capabilities gathered from the snapshot, so
    // later display changes start from a valid state.
    EXPECT_TRUE(config.validate_for(capabilities).has_value());

    // Without an installed backend the loads read the simulated device.
    install_display_backend(nullptr);
    // The load is compared with the direct snapshot to show that the fallback reads the same
    // outputs, not merely that it returns something.
    EXPECT_EQ(DisplayHardwareSnapshot::load().outputs, snapshot.outputs);
}

// Three entries go in and two come out. The entry with no connector is dropped entirely, while the
// HDMI-A-1 entry is kept even though its members have the wrong types.
TEST(SimDisplayBackend, ReadsEveryOutputMemberAndSkipsWrongTypes) {
    const mirn::sim_device::ScopedDeviceState state;
    // Within DP-1, the mode with height -1 is dropped and the profile with no id is dropped. The
    // repeated icc-srgb id keeps its first name, and a profile with no name takes its id as its
    // name, as the expected descriptor shows.
    set_display(R"({"outputs": [
        {"connector": "DP-1", "name": "Monitor", "connected": true, "built_in": false,
         "modes": [{"width": 2560, "height": 1440, "refresh_mhz": 144000},
                   {"width": 1920, "height": -1, "refresh_mhz": 60000},
                   {"width": 1920, "height": 1080, "refresh_mhz": 60000}],
         "current_mode": {"width": 2560, "height": 1440, "refresh_mhz": 144000},
         "color_profiles": [{"id": "icc-srgb", "name": "sRGB"}, {"id": "icc-raw"},
                            {"id": "icc-srgb", "name": "again"}, {"name": "no id"}],
         "hdr_available": false, "hdr_advertised": true, "hdr_note": "compositor lacks HDR",
         "vrr_available": true, "card": "card1"},
        {"name": "no connector"},
        {"connector": "HDMI-A-1", "connected": "yes", "modes": "none", "hdr_available": 1}
    ]})");
    const auto snapshot = SimDisplayBackend{}.snapshot();
    ASSERT_TRUE(snapshot.outputs.has_value());
    ASSERT_EQ(snapshot.outputs->size(), 2U);

    // vrr_advertised is true even though the input has no such member. hdr_advertised comes from
    // its own member and stays true while hdr_available is false.
    const OutputDescriptor expected{
        .connector = "DP-1",
        .display_name = "Monitor",
        .modes = {{2560, 1440, 144000}, {1920, 1080, 60000}},
        .current_mode = OutputMode{2560, 1440, 144000},
        .profile_ids = {"icc-srgb", "icc-raw"},
        .profile_names = {{"icc-srgb", "sRGB"}, {"icc-raw", "icc-raw"}},
        .hdr_note = "compositor lacks HDR",
        .vrr_note = std::nullopt,
        .connected = true,
        .built_in = false,
        .hdr_available = false,
        .hdr_advertised = true,
        .vrr_available = true,
        .vrr_advertised = true,
        .card = "card1",
    };
    EXPECT_EQ(snapshot.outputs->front(), expected);

    // The string "yes" still leaves connected true. The wrong-typed modes and hdr_available give
    // an empty list and false.
    const OutputDescriptor& loose = snapshot.outputs->back();
    EXPECT_EQ(loose.connector, "HDMI-A-1");
    EXPECT_TRUE(loose.connected);
    EXPECT_TRUE(loose.modes.empty());
    EXPECT_FALSE(loose.hdr_available);
    EXPECT_FALSE(loose.built_in);
}

// Config entries are keyed by connector, and the HDMI-A-1 entry, being a string, is skipped, which
// leaves two. In DP-2 the unknown transform "sideways" gives normal. A position whose x is
// 9999999999 gives 0,0 as a whole.
TEST(SimDisplayBackend, ReadsTheConfiguration) {
    const mirn::sim_device::ScopedDeviceState state;
    set_display(R"({"outputs": [], "config": {
        "eDP-1": {"primary": true, "scale": 1.25, "position": {"x": -1920, "y": 40},
                  "mode": {"width": 1920, "height": 1200, "refresh_mhz": 60000},
                  "color_profile": "icc-srgb", "transform": "rotate270", "hdr": true},
        "DP-2": {"enabled": false, "mirror": "eDP-1", "transform": "sideways",
                 "position": {"x": 9999999999}},
        "HDMI-A-1": "not an entry"}})");
    const auto config = SimDisplayBackend{}.config();
    ASSERT_EQ(config.outputs.size(), 2U);
    // The eDP-1 entry has no enabled member yet comes out enabled. It names no vrr or mirror, so
    // vrr is false and mirror is absent.
    const OutputConfig panel{
        .enabled = true,
        .primary = true,
        .scale = 1.25,
        .position = {-1920, 40},
        .mode = OutputMode{1920, 1200, 60000},
        .mirror = std::nullopt,
        .color_profile = "icc-srgb",
        .transform = OutputTransform::rotate270,
        .hdr = true,
        .vrr = false,
    };
    EXPECT_EQ(config.outputs.at("eDP-1"), panel);
    const OutputConfig& external = config.outputs.at("DP-2");
    EXPECT_FALSE(external.enabled);
    EXPECT_EQ(external.mirror, "eDP-1");
    EXPECT_EQ(external.transform, OutputTransform::normal);
    EXPECT_EQ(external.position, (OutputPosition{0, 0}));
    // An empty outputs array gives an engaged but empty list. An unreadable device gives no list
    // at all.
    EXPECT_TRUE(SimDisplayBackend{}.snapshot().outputs->empty());
}

TEST(SimDisplayBackend, UnreadableDeviceMeansCapabilitiesUnavailable) {
    const mirn::sim_device::ScopedDeviceState state;
    // Writes straight to the device file, bypassing update, so the backend meets text that is not
    // JSON.
    std::ofstream(state.path()) << "{ not json";
    // Capabilities are unavailable (nullopt), which is distinct from an empty output list. The
    // config simply has no outputs.
    EXPECT_EQ(SimDisplayBackend{}.snapshot().outputs, std::nullopt);
    EXPECT_TRUE(SimDisplayBackend{}.config().outputs.empty());

    // trunc replaces the broken text. A display object without an outputs array also leaves the
    // snapshot with no list.
    std::ofstream(state.path(), std::ios::trunc) << R"({"display": {}})";
    EXPECT_EQ(SimDisplayBackend{}.snapshot().outputs, std::nullopt);
}

}  // namespace
}  // namespace mirn::settings_store::hardware
