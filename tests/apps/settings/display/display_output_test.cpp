/*
 * Checks how hardware output descriptors become the settings page's display outputs: the name and
 * model fallbacks, a field-by-field copy of capabilities, the order outputs are listed in, loading
 * through the installed backend, and mode matching and per-output settings keys. Helpers build
 * descriptors and reduce an output list to "name|connector" strings for comparison.
 */
#include "display/display_output.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings_store/hardware/display_backend.hpp"

namespace settings::display {
namespace {

namespace hw = mirn::settings_store::hardware;

// Builds a descriptor with only the naming and connection fields set; every other field keeps its
// default.
hw::OutputDescriptor descriptor(std::string connector, std::string display_name, bool connected,
                                bool built_in = false) {
    return {.connector = std::move(connector),
            .display_name = std::move(display_name),
            .connected = connected,
            .built_in = built_in};
}

// Pairs each name with its connector so that both naming and order are checked; names alone cannot
// tell apart outputs named alike.
std::vector<std::string> names(const std::vector<DisplayOutput>& outputs) {
    std::vector<std::string> result;
    for (const auto& output : outputs) result.push_back(output.name + "|" + output.connector);
    return result;
}

// Built-in outputs are named Built-in display and others by display name, or by connector when
// that is empty; the model takes the display name, else the connector. A card adds " · card" to
// the name only, and an empty card adds nothing.
TEST(DisplayOutput, NameAndModelFromTheDescriptor) {
    struct Case {
        const char* case_name;
        hw::OutputDescriptor descriptor;
        const char* name;
        const char* model;
    };
    auto on_card = descriptor("DP-2", "DELL U2720Q", true);
    on_card.card = "card1";
    auto panel_on_card = descriptor("eDP-1", "BOE 0x0BCA", true, true);
    panel_on_card.card = "card0";
    auto empty_card = descriptor("DP-3", "LG", true);
    empty_card.card = "";
    const Case cases[] = {
        {"external", descriptor("DP-1", "DELL U2720Q", true), "DELL U2720Q", "DELL U2720Q"},
        {"nameless external", descriptor("HDMI-A-1", "", true), "HDMI-A-1", "HDMI-A-1"},
        {"built-in", descriptor("eDP-1", "BOE 0x0BCA", true, true), "Built-in display",
         "BOE 0x0BCA"},
        {"nameless built-in", descriptor("eDP-1", "", false, true), "Built-in display", "eDP-1"},
        {"card qualifier", on_card, "DELL U2720Q · card1", "DELL U2720Q"},
        {"built-in with qualifier", panel_on_card, "Built-in display · card0", "BOE 0x0BCA"},
        {"empty qualifier ignored", empty_card, "LG", "LG"},
    };
    for (const auto& c : cases) {
        const DisplayOutput output = make_display_output(c.descriptor);
        EXPECT_EQ(output.name, c.name) << c.case_name;
        EXPECT_EQ(output.model, c.model) << c.case_name;
        EXPECT_EQ(output.connector, c.descriptor.connector) << c.case_name;
    }
}

// hdr_available false beside hdr_advertised true, and profile_ids in b-then-a order, would catch a
// conversion that derives one flag from another or sorts the ids instead of copying each field.
TEST(DisplayOutput, CopiesEveryCapability) {
    const hw::OutputDescriptor full{
        .connector = "DP-1",
        .display_name = "Monitor",
        .modes = {{2560, 1440, 144000}, {1920, 1080, 60000}},
        .current_mode = hw::OutputMode{2560, 1440, 144000},
        .profile_ids = {"icc-b", "icc-a"},
        .profile_names = {{"icc-a", "A"}, {"icc-b", "B"}},
        .hdr_note = "needs a newer compositor",
        .vrr_note = std::nullopt,
        .connected = true,
        .built_in = false,
        .hdr_available = false,
        .hdr_advertised = true,
        .vrr_available = true,
        .vrr_advertised = true,
        .card = std::nullopt,
    };
    const DisplayOutput expected{
        .name = "Monitor",
        .connector = "DP-1",
        .model = "Monitor",
        .modes = full.modes,
        .profile_ids = full.profile_ids,
        .hdr_note = full.hdr_note,
        .vrr_note = std::nullopt,
        .current_mode = full.current_mode,
        .profile_names = full.profile_names,
        .connected = true,
        .built_in = false,
        .hdr_available = false,
        .hdr_advertised = true,
        .vrr_available = true,
        .vrr_advertised = true,
    };
    EXPECT_EQ(make_display_output(full), expected);

    // output_capabilities keeps each output's connector, model, modes, profile ids and the two
    // availability flags.
    const auto capabilities = output_capabilities(std::vector{expected});
    ASSERT_EQ(capabilities.size(), 1U);
    EXPECT_EQ(capabilities[0].connector, "DP-1");
    EXPECT_EQ(capabilities[0].model, "Monitor");
    EXPECT_EQ(capabilities[0].modes, full.modes);
    EXPECT_EQ(capabilities[0].profile_ids, full.profile_ids);
    EXPECT_FALSE(capabilities[0].hdr_available);
    EXPECT_TRUE(capabilities[0].vrr_available);
}

TEST(DisplayOutputs, BuiltInThenConnectedThenNameKeepingSnapshotOrder) {
    struct Case {
        const char* name;
        hw::DisplayHardwareSnapshot snapshot;
        std::vector<std::string> expected;
    };
    using Outputs = std::vector<hw::OutputDescriptor>;
    // Built-in outputs come first even when disconnected, then connected before disconnected, then
    // names compared byte by byte: "Be" < "Beta" < "beta" because uppercase letters sort before
    // lowercase. Equal names keep snapshot order, so the sort must be stable. A snapshot with no
    // output list gives an empty result, as an empty list does.
    const Case cases[] = {
        {"capabilities unavailable", {}, {}},
        {"no outputs", {.outputs = Outputs{}}, {}},
        {"disconnected panel before connected external",
         {.outputs =
              Outputs{descriptor("DP-1", "Acer", true), descriptor("eDP-1", "", false, true)}},
         {"Built-in display|eDP-1", "Acer|DP-1"}},
        {"connected before disconnected, then bytewise names",
         {.outputs = Outputs{descriptor("DP-3", "Zeta", false), descriptor("DP-2", "beta", true),
                             descriptor("DP-1", "Beta", true), descriptor("DP-4", "Be", true),
                             descriptor("DP-5", "Alpha", false)}},
         {"Be|DP-4", "Beta|DP-1", "beta|DP-2", "Alpha|DP-5", "Zeta|DP-3"}},
        {"equal names keep snapshot order",
         {.outputs = Outputs{descriptor("HDMI-A-2", "TV", true), descriptor("HDMI-A-1", "TV", true),
                             descriptor("HDMI-A-3", "TV", true)}},
         {"TV|HDMI-A-2", "TV|HDMI-A-1", "TV|HDMI-A-3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(display_outputs(c.snapshot)), c.expected) << c.name;
}

// A backend reporting an external monitor listed before a built-in panel, so that the loaded list
// shows sorting took place; config reports an empty configuration.
class OneOutputBackend final : public hw::DisplayBackend {
  public:
    hw::DisplayHardwareSnapshot snapshot() const override {
        return {.outputs = std::vector{descriptor("DP-1", "Monitor", true),
                                       descriptor("eDP-1", "", true, true)}};
    }
    hw::DisplayConfig config() const override { return {}; }
};

TEST(DisplayOutputs, LoadReadsTheInstalledBackend) {
    hw::install_display_backend(std::make_shared<OneOutputBackend>());
    EXPECT_EQ(names(load_display_outputs()),
              (std::vector<std::string>{"Built-in display|eDP-1", "Monitor|DP-1"}));
    // The installed backend outlives this test, so installing null afterwards keeps it out of
    // later tests.
    hw::install_display_backend(nullptr);
}

TEST(DisplayOutput, ModeMatchingAndKeys) {
    DisplayOutput source;
    source.modes = {{1920, 1080, 60000}, {2560, 1440, 60000}, {2560, 1440, 144000}};
    DisplayOutput target;
    target.modes = {{2560, 1440, 60000}, {3840, 2160, 60000}};
    // 2560x1440 is the largest resolution in both lists; 3840x2160 appears only in the target and
    // 1920x1080 only in the source.
    EXPECT_EQ(largest_common_mode(source, target), (hw::Resolution{2560, 1440}));
    // Of the two 2560x1440 modes the 144000 refresh wins; a resolution the output does not list
    // gives nullopt.
    EXPECT_EQ(best_refresh_mode(source, 2560, 1440), (hw::OutputMode{2560, 1440, 144000}));
    EXPECT_EQ(best_refresh_mode(target, 1920, 1080), std::nullopt);

    // Keys take the form display.output.<connector>.<setting>, with the connector inserted as
    // given.
    EXPECT_EQ(output_key("eDP-1", "color_profile"), "display.output.eDP-1.color_profile");
    EXPECT_EQ(output_key("HDMI-A-1", "enabled"), "display.output.HDMI-A-1.enabled");
}

}  // namespace
}  // namespace settings::display
