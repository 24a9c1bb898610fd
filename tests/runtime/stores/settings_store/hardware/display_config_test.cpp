/*
 * Checks that DisplayConfig::validate_for reports a fault against the outputs' capabilities, how
 * each error prints, how modes are matched between two outputs, and that loads come from whichever
 * display backend is installed. Each validation case starts from a default config, applies one
 * change and compares the single error with the expected kind and connectors.
 */
#include "settings_store/hardware/display_config.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "settings_store/hardware/display_backend.hpp"
#include "settings_store/hardware/mode_match.hpp"

namespace mirn::settings_store::hardware {
namespace {

using Kind = DisplayConfigError::Kind;

// The third field is the refresh rate in thousandths of a hertz, so 60000 stands for 60 Hz.
const OutputMode kFhd{1920, 1080, 60000};
const OutputMode kQhd{2560, 1440, 60000};
const OutputMode kUhd{3840, 2160, 60000};

// The outputs differ so each check has an output that passes and one that fails: only eDP-1 has
// HDR (the first flag) and the icc-panel profile, only HDMI-A-1 lacks VRR (the second flag), and
// DP-1 shares 2560 × 1440 with eDP-1 but no resolution with HDMI-A-1.
std::vector<OutputCapabilities> three_outputs() {
    return {
        {"eDP-1", "Panel", {kFhd, kQhd}, {"icc-panel"}, true, true},
        {"DP-1", "Monitor", {kQhd, kUhd}, {}, false, true},
        {"HDMI-A-1", "TV", {{1280, 720, 50000}}, {}, false, false},
    };
}

TEST(DisplayConfig, ValidateForNamesTheFirstFault) {
    struct Case {
        const char* name;
        std::function<void(DisplayConfig&)> change;
        std::optional<DisplayConfigError> expected;
    };
    // Returns a change that assigns value to one member of one connector's entry through a pointer
    // to member; indexing outputs adds an entry for a connector the config lacks, which is how
    // DP-9 appears in the second case.
    const auto set = [](const char* connector, auto member, auto value) {
        return [=](DisplayConfig& config) { config.outputs[connector].*member = value; };
    };
    const auto disable_all = [](DisplayConfig& config) {
        for (const char* c : {"eDP-1", "DP-1", "HDMI-A-1"}) config.outputs[c].enabled = false;
    };
    // NaN fails every comparison, so this case shows the scale check refuses it instead of letting
    // it pass between the bounds.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"defaults for every output", [](DisplayConfig&) {}, std::nullopt},
        {"entries of other connectors ignored", set("DP-9", &OutputConfig::enabled, false),
         std::nullopt},
        {"no enabled output", disable_all, DisplayConfigError{Kind::NoEnabledOutput, "", ""}},
        {"two primaries",
         [](DisplayConfig& config) {
             config.outputs["eDP-1"].primary = true;
             config.outputs["DP-1"].primary = true;
         },
         DisplayConfigError{Kind::MultiplePrimary, "", ""}},
        {"a disabled primary does not count",
         [](DisplayConfig& config) {
             config.outputs["eDP-1"].primary = true;
             // The designated initialiser replaces the whole entry, leaving DP-1 disabled but
             // primary, and that primary is not counted against eDP-1's.
             config.outputs["DP-1"] = {.enabled = false, .primary = true};
         },
         std::nullopt},
        {"unknown mirror target", set("DP-1", &OutputConfig::mirror, std::string("DP-9")),
         DisplayConfigError{Kind::UnknownMirrorTarget, "DP-1", "DP-9"}},
        {"mirror of itself", set("DP-1", &OutputConfig::mirror, std::string("DP-1")),
         DisplayConfigError{Kind::MirrorCycle, "DP-1", ""}},
        {"mirror cycle",
         [](DisplayConfig& config) {
             // Two outputs mirroring each other form a cycle; the error names eDP-1 and no target.
             config.outputs["eDP-1"].mirror = "DP-1";
             config.outputs["DP-1"].mirror = "eDP-1";
         },
         DisplayConfigError{Kind::MirrorCycle, "eDP-1", ""}},
        {"mirror with a shared mode", set("eDP-1", &OutputConfig::mirror, std::string("DP-1")),
         std::nullopt},
        {"mirror without a shared mode",
         set("HDMI-A-1", &OutputConfig::mirror, std::string("DP-1")),
         DisplayConfigError{Kind::IncompatibleMirrorModes, "HDMI-A-1", "DP-1"}},
        {"mode not offered", set("DP-1", &OutputConfig::mode, std::optional(kFhd)),
         DisplayConfigError{Kind::UnsupportedMode, "DP-1", ""}},
        {"mode with another refresh",
         set("DP-1", &OutputConfig::mode, std::optional(OutputMode{3840, 2160, 30000})),
         DisplayConfigError{Kind::UnsupportedMode, "DP-1", ""}},
        {"scale too small", set("DP-1", &OutputConfig::scale, 0.25),
         DisplayConfigError{Kind::InvalidScale, "DP-1", ""}},
        {"scale not a number", set("DP-1", &OutputConfig::scale, nan),
         DisplayConfigError{Kind::InvalidScale, "DP-1", ""}},
        {"largest scale", set("DP-1", &OutputConfig::scale, 4.0), std::nullopt},
        {"hdr unavailable", set("DP-1", &OutputConfig::hdr, true),
         DisplayConfigError{Kind::UnsupportedHdr, "DP-1", ""}},
        {"hdr available", set("eDP-1", &OutputConfig::hdr, true), std::nullopt},
        {"vrr unavailable", set("HDMI-A-1", &OutputConfig::vrr, true),
         DisplayConfigError{Kind::UnsupportedVrr, "HDMI-A-1", ""}},
        {"profile not offered",
         set("DP-1", &OutputConfig::color_profile, std::optional<std::string>("icc-panel")),
         DisplayConfigError{Kind::UnsupportedColorProfile, "DP-1", ""}},
        {"disabled output not checked",
         [](DisplayConfig& config) { config.outputs["DP-1"] = {.enabled = false, .hdr = true}; },
         std::nullopt},
    };
    const auto capabilities = three_outputs();
    for (const auto& c : cases) {
        // A fresh config per case keeps one case's change out of the next.
        DisplayConfig config;
        c.change(config);
        const auto result = config.validate_for(capabilities);
        if (c.expected) {
            // ASSERT ends the test here, so error() is never read from a result holding a value.
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error(), *c.expected) << c.name;
        } else {
            // Google Test builds the streamed message only when the expectation fails, so error()
            // is read only when result holds an error.
            EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error().text();
        }
    }
}

TEST(DisplayConfigError, LoggedTextForm) {
    struct Case {
        DisplayConfigError error;
        const char* text;
    };
    const Case cases[] = {
        {{Kind::NoEnabledOutput, "", ""}, "NoEnabledOutput"},
        {{Kind::MultiplePrimary, "", ""}, "MultiplePrimary"},
        {{Kind::UnknownMirrorTarget, "DP-1", "DP-9"},
         R"(UnknownMirrorTarget { output: "DP-1", target: "DP-9" })"},
        {{Kind::IncompatibleMirrorModes, "HDMI-A-1", "DP-1"},
         R"(IncompatibleMirrorModes { output: "HDMI-A-1", target: "DP-1" })"},
        {{Kind::MirrorCycle, "eDP-1", ""}, R"(MirrorCycle { output: "eDP-1" })"},
        {{Kind::UnsupportedMode, "DP-1", ""}, R"(UnsupportedMode { output: "DP-1" })"},
        {{Kind::InvalidScale, "DP-1", ""}, R"(InvalidScale { output: "DP-1" })"},
        {{Kind::UnsupportedHdr, "DP-1", ""}, R"(UnsupportedHdr { output: "DP-1" })"},
        {{Kind::UnsupportedVrr, "DP-1", ""}, R"(UnsupportedVrr { output: "DP-1" })"},
        {{Kind::UnsupportedColorProfile, "DP-1", ""},
         R"(UnsupportedColorProfile { output: "DP-1" })"},
        {{Kind::UnsupportedMode, "a\"b\\c\nd\x01", ""},
         R"(UnsupportedMode { output: "a\"b\\c\nd\u{1}" })"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

// largest_common_mode compares resolutions and gives the same answer whichever list comes first;
// best_refresh_mode picks the highest rate among modes of one resolution, here 144000 over 60000
// and 120000, while 165000 belongs to 2560 × 1440 and is ignored.
TEST(ModeMatch, LargestCommonAndBestRefresh) {
    const std::vector<OutputMode> source = {kFhd, kQhd};
    const std::vector<OutputMode> target = {kQhd, kUhd};
    EXPECT_EQ(largest_common_mode(source, target), (Resolution{2560, 1440}));
    EXPECT_EQ(largest_common_mode(target, source), (Resolution{2560, 1440}));
    EXPECT_EQ(largest_common_mode(source, std::vector<OutputMode>{kUhd}), std::nullopt);
    // Equal areas: the wider one wins.
    const std::vector<OutputMode> wide = {{1600, 900, 60000}, {1800, 800, 60000}};
    // Both are 1,440,000 pixels, and 1800 × 800 is chosen.
    EXPECT_EQ(largest_common_mode(wide, wide), (Resolution{1800, 800}));
    // Any refresh rate counts as offering the resolution.
    EXPECT_EQ(largest_common_mode(source, std::vector<OutputMode>{{1920, 1080, 50000}}),
              (Resolution{1920, 1080}));

    const std::vector<OutputMode> rates = {
        {1920, 1080, 60000}, {1920, 1080, 144000}, {2560, 1440, 165000}, {1920, 1080, 120000}};
    EXPECT_EQ(best_refresh_mode(rates, {1920, 1080}), (OutputMode{1920, 1080, 144000}));
    EXPECT_EQ(best_refresh_mode(rates, {1280, 720}), std::nullopt);
}

// Answers every load with one eDP-1 output and a config that scales it by 1.5.
class FixedBackend final : public DisplayBackend {
  public:
    DisplayHardwareSnapshot snapshot() const override {
        return {.outputs = std::vector<OutputDescriptor>{{.connector = "eDP-1"}}};
    }
    DisplayConfig config() const override { return {.outputs = {{"eDP-1", {.scale = 1.5}}}}; }
};

TEST(DisplayBackend, LoadsComeFromTheInstalledBackend) {
    install_display_backend(std::make_shared<FixedBackend>());
    const auto snapshot = DisplayHardwareSnapshot::load();
    ASSERT_TRUE(snapshot.outputs.has_value());
    EXPECT_EQ(snapshot.outputs->front().connector, "eDP-1");
    EXPECT_EQ(DisplayConfig::load().outputs.at("eDP-1").scale, 1.5);
    // Clearing the backend keeps later tests from loading from this fixed one.
    install_display_backend(nullptr);
}

}  // namespace
}  // namespace mirn::settings_store::hardware
