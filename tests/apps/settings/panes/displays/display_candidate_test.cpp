// The candidate layout built from the document's per-output values.
#include "panes/displays/display_candidate.hpp"

#include <gtest/gtest.h>

#include "display/display_labels.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::displays {
namespace {

namespace hw = mirn::settings_store::hardware;
namespace labels = settings::display;
using labels::DisplayOutput;

DisplayOutput output(std::string connector, std::string name, std::optional<hw::OutputMode> current,
                     std::vector<hw::OutputMode> modes = {}) {
    DisplayOutput made;
    made.connector = std::move(connector);
    made.name = std::move(name);
    made.model = made.name;
    made.current_mode = current;
    // With no list given, the current mode alone becomes the mode list; an output without a
    // current mode keeps the list it was given.
    made.modes = modes.empty() && current ? std::vector{*current} : std::move(modes);
    made.connected = true;
    return made;
}

hw::OutputConfig entry(bool primary, double scale, hw::OutputPosition position) {
    hw::OutputConfig made;
    made.primary = primary;
    made.scale = scale;
    made.position = position;
    return made;
}

// The variant's alternative decides whether run writes the key with write_bool or with write_text.
struct Value {
    std::string key;
    std::variant<bool, std::string> value;
};

struct Case {
    const char* name;
    std::vector<Value> values;
    std::function<void(const Candidate&)> check;
};

const DisplayOutput kPanel =
    output("eDP-1", "Built-in display", hw::OutputMode{2880, 1800, 120000});
const DisplayOutput kDell = output("DP-2", "DELL U2720Q", hw::OutputMode{3840, 2160, 60000});

// The panel is primary at the origin; the DELL sits at x = 1440, the panel's desktop width of 2880
// / 2.0.
hw::DisplayConfig seeded_live() {
    hw::DisplayConfig live;
    live.outputs["eDP-1"] = entry(true, 2.0, {0, 0});
    live.outputs["DP-2"] = entry(false, 1.5, {1440, 0});
    return live;
}

Candidate run(std::span<const DisplayOutput> outputs, const hw::DisplayConfig& live,
              const std::vector<Value>& values) {
    mirn::collab::Document doc;
    const mirn::ui::controls::ControlDocument controls(doc);
    for (const Value& v : values) {
        // The write results are discarded: a key that fails to write simply leaves the document
        // without it.
        if (const bool* flag = std::get_if<bool>(&v.value)) {
            (void)controls.key(v.key).write_bool(*flag);
        } else {
            (void)controls.key(v.key).write_text(std::get<std::string>(v.value));
        }
    }
    return build_candidate(doc, outputs, live);
}

hw::OutputPosition position_of(const Candidate& c, const char* connector) {
    // at throws if the candidate has no entry for the connector, which fails the test.
    return c.config.outputs.at(connector).position;
}

TEST(DisplayCandidate, PositionsAreMeasuredOnTheDesktop) {
    const std::vector outputs = {kPanel, kDell};
    const Case cases[] = {
        {"left of the panel at 150%",
         {{"display.output.DP-2.position", "Left of Built-in display"}},
         [](const Candidate& c) {
             // Left of the panel: x = −(3840 / 1.5) = −2560.
             EXPECT_EQ(position_of(c, "DP-2"), (hw::OutputPosition{-2560, 0}));
         }},
        {"right of the panel at 200%",
         {{"display.output.DP-2.position", "Right of Built-in display"}},
         [](const Candidate& c) {
             // Right of the panel: x = 2880 / 2.0 = 1440.
             EXPECT_EQ(position_of(c, "DP-2"), (hw::OutputPosition{1440, 0}));
         }},
        {"above the panel",
         {{"display.output.DP-2.position", "Above of Built-in display"}},
         [](const Candidate& c) {
             // Above: y = −(2160 / 1.5) = −1440.
             EXPECT_EQ(position_of(c, "DP-2"), (hw::OutputPosition{0, -1440}));
         }},
        {"below the panel",
         {{"display.output.DP-2.position", "Below of Built-in display"}},
         [](const Candidate& c) {
             // Below: y = 1800 / 2.0 = 900.
             EXPECT_EQ(position_of(c, "DP-2"), (hw::OutputPosition{0, 900}));
         }},
        {"turned a quarter, then left",
         {{"display.output.DP-2.transform", "Portrait right"},
          {"display.output.DP-2.position", "Left of Built-in display"}},
         [](const Candidate& c) {
             // Portrait turns the DELL's width into 2160, so left of the panel is x = −(2160 /
             // 1.5) = −1440.
             EXPECT_EQ(position_of(c, "DP-2"), (hw::OutputPosition{-1440, 0}));
         }},
        {"rescaled, then left",
         {{"display.output.DP-2.scale", "100%"},
          {"display.output.DP-2.position", "Left of Built-in display"}},
         [](const Candidate& c) {
             // At 100% the DELL is 3840 wide on the desktop, so x = −3840.
             EXPECT_EQ(position_of(c, "DP-2"), (hw::OutputPosition{-3840, 0}));
         }},
        {"an unknown reference changes nothing",
         {{"display.output.DP-2.position", "Left of Nobody"}},
         [](const Candidate& c) { EXPECT_FALSE(c.changed); }},
        {"the live values change nothing",
         {{"display.output.DP-2.position", "Automatic"},
          {"display.output.DP-2.scale", "150%"},
          {"display.output.DP-2.mirror", "Extend workspace"},
          {"display.output.eDP-1.primary", true}},
         [](const Candidate& c) { EXPECT_FALSE(c.changed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(run(outputs, seeded_live(), c.values));
    }
}

TEST(DisplayCandidate, AtScaleOneTheModeWidthPlacesTheOutput) {
    const DisplayOutput panel =
        output("eDP-1", "Built-in display", hw::OutputMode{1920, 1080, 60000});
    hw::DisplayConfig live;
    live.outputs["eDP-1"] = entry(true, 1.0, {0, 0});
    live.outputs["DP-1"] = entry(false, 1.0, {1920, 0});
    const std::vector<Value> left = {{"display.output.DP-1.position", "Left of Built-in display"}};
    const std::vector with_mode = {panel,
                                   output("DP-1", "Wide", hw::OutputMode{2560, 1440, 60000})};
    // With the 2560-wide current mode at scale 1.0, the output is placed at x = −2560.
    EXPECT_EQ(position_of(run(with_mode, live, left), "DP-1"), (hw::OutputPosition{-2560, 0}));
    auto unmoded = output("DP-1", "Wide", std::nullopt, {hw::OutputMode{2560, 1440, 60000}});
    const std::vector without_mode = {panel, unmoded};
    // Without a current mode, the listed 2560 mode does not place it, and the output lands at x =
    // −1920 instead.
    EXPECT_EQ(position_of(run(without_mode, live, left), "DP-1"), (hw::OutputPosition{-1920, 0}));
}

TEST(DisplayCandidate, ExactlyOneDisplayIsPrimary) {
    const std::vector outputs = {kPanel, kDell};
    const Case cases[] = {
        {"a second display made primary",
         {{"display.output.DP-2.primary", true}},
         [](const Candidate& c) {
             EXPECT_TRUE(c.config.outputs.at("DP-2").primary);
             EXPECT_FALSE(c.config.outputs.at("eDP-1").primary);
             // primary_keys lists the primary value written back for each output whose flag
             // differs from the document, in output order.
             EXPECT_EQ(c.primary_keys, (std::vector<std::pair<std::string, bool>>{{"eDP-1", false},
                                                                                  {"DP-2", true}}));
         }},
        {"the primary display switched off",
         {{"display.output.eDP-1.enabled", false}},
         [](const Candidate& c) {
             EXPECT_FALSE(c.config.outputs.at("eDP-1").enabled);
             EXPECT_FALSE(c.config.outputs.at("eDP-1").primary);
             // Switching off the primary display moves primary to the other, still enabled one.
             EXPECT_TRUE(c.config.outputs.at("DP-2").primary);
         }},
        {"every display switched off",
         {{"display.output.eDP-1.enabled", false}, {"display.output.DP-2.enabled", false}},
         [](const Candidate& c) {
             EXPECT_TRUE(c.changed);
             // With no display left on, nothing can be primary, yet the candidate still counts as
             // changed.
             EXPECT_TRUE(c.primary_keys.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(run(outputs, seeded_live(), c.values));
    }
}

// An X server may run without a primary display: the layout stays so until the person changes
// something, and a change of theirs completes it with one.
TEST(DisplayCandidate, ALayoutWithoutAPrimaryDisplayIsNoChangeOfItself) {
    const std::vector outputs = {kPanel, kDell};
    hw::DisplayConfig live = seeded_live();
    // The live layout starts with no primary display at all.
    live.outputs["eDP-1"].primary = false;
    const Case cases[] = {
        {"the live values",
         {{"display.output.eDP-1.primary", false}, {"display.output.DP-2.primary", false}},
         [](const Candidate& c) {
             EXPECT_FALSE(c.changed);
             EXPECT_TRUE(c.primary_keys.empty());
             EXPECT_FALSE(c.config.outputs.at("eDP-1").primary);
         }},
        {"a display moved",
         {{"display.output.DP-2.position", "Left of Built-in display"}},
         [](const Candidate& c) {
             EXPECT_TRUE(c.changed);
             // A change of any kind completes the layout by making the panel primary.
             EXPECT_TRUE(c.config.outputs.at("eDP-1").primary);
         }},
        {"a display made primary",
         {{"display.output.DP-2.primary", true}},
         [](const Candidate& c) {
             EXPECT_TRUE(c.config.outputs.at("DP-2").primary);
             EXPECT_FALSE(c.config.outputs.at("eDP-1").primary);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(run(outputs, live, c.values));
    }
}

TEST(DisplayCandidate, MirroredDisplaysShareTheLargestCommonResolution) {
    const DisplayOutput panel =
        output("eDP-1", "Built-in display", hw::OutputMode{2560, 1440, 60000},
               {{1920, 1080, 60000}, {2560, 1440, 60000}, {2560, 1440, 144000}});
    const DisplayOutput monitor = output("DP-1", "Monitor", hw::OutputMode{3840, 2160, 60000},
                                         {{3840, 2160, 60000}, {2560, 1440, 60000}});
    hw::DisplayConfig live;
    live.outputs["eDP-1"] = entry(true, 1.0, {0, 0});
    live.outputs["DP-1"] = entry(false, 1.0, {2560, 0});
    const std::vector outputs = {panel, monitor};
    const Candidate c =
        run(outputs, live, {{"display.output.DP-1.mirror", "Mirror Built-in display"}});
    EXPECT_EQ(c.config.outputs.at("DP-1").mirror, "eDP-1");
    EXPECT_EQ(c.config.outputs.at("DP-1").mode, (hw::OutputMode{2560, 1440, 60000}));
    // Each output takes a mode of the shared size from its own list; the panel gets its 144000
    // entry rather than its 60000 one.
    EXPECT_EQ(c.config.outputs.at("eDP-1").mode, (hw::OutputMode{2560, 1440, 144000}));
    // A mirror label naming nothing, and an unknown profile, fall back to none.
    live.outputs["DP-1"].mirror = "eDP-1";
    live.outputs["DP-1"].color_profile = "srgb";
    const Candidate back = run(outputs, live,
                               {{"display.output.DP-1.mirror", "Mirror Nobody"},
                                {"display.output.DP-1.color_profile", "Nothing · none"}});
    EXPECT_EQ(back.config.outputs.at("DP-1").mirror, std::nullopt);
    EXPECT_EQ(back.config.outputs.at("DP-1").color_profile, std::nullopt);
}

}  // namespace
}  // namespace settings::panes::displays
