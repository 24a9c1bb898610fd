// The Displays resource built on snapshots of every shape, and the bindings of the page.
#include "panes/displays/display_catalogue.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/action_args.hpp"

namespace settings::panes::displays {
namespace {

namespace hw = mirn::settings_store::hardware;
namespace ma = mirn::actions;

// Tests displays_resource, which builds the Displays action resource from a hardware snapshot, and
// the binding helpers of the page. The section's own actions come in one fixed order whatever the
// snapshot holds. Each connected output adds a child resource whose position and mirror choices
// name the other outputs as the page shows them, with mode and profile lists capped at 128.
// Invocations are encoded by build_json into the operation JSON that sent parses. The binding
// functions return nothing for an action of the wrong kind or a choice list they cannot bind.
hw::OutputDescriptor descriptor(std::string connector, std::string name) {
    hw::OutputDescriptor made;
    made.connector = std::move(connector);
    made.display_name = std::move(name);
    made.connected = true;
    return made;
}

std::vector<std::string> ids(const std::vector<ma::ActionSpec>& actions) {
    std::vector<std::string> out;
    // Keeps the resource's own order, so the comparisons check order as well as membership.
    for (const auto& action : actions) out.push_back(action.id());
    return out;
}

const ma::ActionSpec& action(const ma::Resource& resource, std::string_view id) {
    const ma::ActionSpec* found = resource.find_action(id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

std::vector<std::string> choices(const ma::Resource& resource, std::string_view id) {
    // Choices come from the action's first parameter.
    return action(resource, id).params().front().choices;
}

// The operation an invocation sends.
nlohmann::json sent(const ma::Resource& resource, std::string_view id, std::string_view args) {
    auto encoded = action(resource, id).build_json(args);
    EXPECT_TRUE(encoded.has_value()) << id;
    // An encoding that failed yields an empty JSON value after the recorded failure.
    return encoded ? nlohmann::json::parse(encoded->payload) : nlohmann::json();
}

TEST(DisplaysCatalogue, TheSectionAlwaysOffersItsOwnAndTheTransactionActions) {
    // The default snapshot and the one built from nested empty braces both give the same section
    // actions and no output children.
    for (const auto& snapshot :
         {hw::DisplayHardwareSnapshot{}, hw::DisplayHardwareSnapshot{{{}}}}) {
        const ma::Resource resource = displays_resource(snapshot);
        EXPECT_EQ(ids(resource.actions()),
                  (std::vector<std::string>{"open", "auto_brightness", "night_light",
                                            "night_light_temperature", "brightness", "scale",
                                            "apply", "confirm", "revert", "discard"}));
        EXPECT_TRUE(resource.children().empty());
    }
}

TEST(DisplaysCatalogue, OutputsOfferEachOtherByTheNameThePageShows) {
    hw::DisplayHardwareSnapshot snapshot;
    // The HDMI output has no display name, so its label falls back to its connector.
    snapshot.outputs = {descriptor("HDMI-A-1", ""), descriptor("DP-1", "Studio"),
                        descriptor("eDP-1", "BOE 0x095F")};
    // Only the third output is built-in: it keeps its own name as its label but is offered to the
    // others as "Built-in display".
    snapshot.outputs->at(2).built_in = true;
    // The panel shares no resolution with the studio display: it is offered all the same, and
    // the layout check says why it cannot be applied.
    snapshot.outputs->at(0).modes = {{1920, 1080, 60000}};
    snapshot.outputs->at(1).modes = {{2560, 1440, 60000}, {1920, 1080, 50000}};
    snapshot.outputs->at(2).modes = {{2880, 1800, 120000}};
    const ma::Resource resource = displays_resource(snapshot);
    ASSERT_EQ(resource.children().size(), 3U);
    const ma::Resource& nameless = resource.children()[0];
    EXPECT_EQ(nameless.id(), "settings.display-output:HDMI-A-1");
    EXPECT_EQ(nameless.label(), "HDMI-A-1");
    EXPECT_EQ(resource.children()[2].label(), "BOE 0x095F");
    EXPECT_EQ(ids(nameless.actions()),
              (std::vector<std::string>{"enabled", "scale", "position", "mirror", "primary", "mode",
                                        "transform", "hdr", "vrr", "color-profile"}));
    // After "Automatic", each other output adds Left, Right, Above and Below in snapshot order;
    // the output itself is not offered.
    EXPECT_EQ(choices(nameless, "position"),
              (std::vector<std::string>{"Automatic", "Left of Studio", "Right of Studio",
                                        "Above of Studio", "Below of Studio",
                                        "Left of Built-in display", "Right of Built-in display",
                                        "Above of Built-in display", "Below of Built-in display"}));
    // The panel is offered as a mirror source although it shares no mode with Studio.
    EXPECT_EQ(choices(resource.children()[1], "mirror"),
              (std::vector<std::string>{"Extend workspace", "Mirror HDMI-A-1",
                                        "Mirror Built-in display"}));
}

TEST(DisplaysCatalogue, ListsAreBoundedAndArgumentsDefault) {
    hw::DisplayHardwareSnapshot snapshot;
    hw::OutputDescriptor big = descriptor("DP-1", "Big");
    // 200 modes and 130 profiles, both over the 128 cap.
    for (std::uint32_t i = 0; i < 200; ++i) big.modes.push_back({640 + i, 480, 60000});
    for (int i = 0; i < 130; ++i) {
        big.profile_ids.push_back("p" + std::to_string(i));
        big.profile_names["p" + std::to_string(i)] = "Profile";
    }
    snapshot.outputs = {big};
    const ma::Resource resource = displays_resource(snapshot);
    const ma::Resource& item = resource.children()[0];
    EXPECT_EQ(choices(item, "mode").size(), 128U);
    EXPECT_EQ(choices(item, "color-profile").size(), 128U);
    // With a single output, no neighbour can be offered, so only the neutral choice remains.
    EXPECT_EQ(choices(item, "position"), std::vector<std::string>{"Automatic"});
    EXPECT_EQ(choices(item, "mirror"), std::vector<std::string>{"Extend workspace"});

    EXPECT_EQ(sent(resource, "night_light", R"({"value":true})"),
              nlohmann::json::parse(R"({"SetNightLight":{"enabled":true}})"));
    EXPECT_EQ(sent(resource, "brightness", R"({"value":0.25})"),
              nlohmann::json::parse(R"({"SetBrightness":{"value":0.25}})"));
    EXPECT_EQ(sent(resource, "scale", R"({"choice":"125%"})"),
              nlohmann::json::parse(R"({"SetScale":{"label":"125%"}})"));
    // The output's scale carries its connector, unlike the section-wide scale above.
    EXPECT_EQ(sent(item, "scale", R"({"choice":"125%"})"),
              nlohmann::json::parse(R"({"SetOutputScale":{"connector":"DP-1","label":"125%"}})"));
    // Apply takes no arguments and is encoded as a bare string.
    EXPECT_EQ(sent(resource, "apply", "{}"), nlohmann::json("Apply"));
}

TEST(DisplaysCatalogue, BindingsRefuseWhatTheyCannotForm) {
    EXPECT_TRUE(display_switch_binding("night_light").has_value());
    EXPECT_FALSE(display_switch_binding("brightness").has_value());
    EXPECT_TRUE(brightness_binding("brightness").has_value());
    EXPECT_FALSE(night_light_warmth_binding("scale").has_value());
    EXPECT_TRUE(display_output_switch_binding("hdr", "DP-1").has_value());
    EXPECT_FALSE(display_output_switch_binding("scale", "DP-1").has_value());
    EXPECT_TRUE(display_output_choice_binding("position", "DP-1", {"Left of A"}).has_value());
    EXPECT_FALSE(display_output_choice_binding("position", "DP-1", {}).has_value());
    // 129 choices is one past the 128 cap, so the binding is refused.
    EXPECT_FALSE(display_output_choice_binding("mode", "DP-1", std::vector<std::string>(129, "m"))
                     .has_value());
    EXPECT_FALSE(display_output_choice_binding("enabled", "DP-1", {"x"}).has_value());
    const auto bound = display_output_choice_binding("mirror", "DP-1", {"Mirror A"});
    ASSERT_TRUE(bound.has_value());
    // The binding's resource is the output child's id, "settings.display-output:" followed by the
    // connector.
    EXPECT_EQ(bound->resource, "settings.display-output:DP-1");
}

}  // namespace
}  // namespace settings::panes::displays
