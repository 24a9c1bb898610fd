// The plan that carries a configuration to the X server, worked out on a screen made up here,
// and the display names read from EDID blocks.
#include "settings_store/hardware/randr_plan.hpp"

#include <gtest/gtest.h>

#include <array>

#include "settings_store/hardware/edid_name.hpp"

namespace mirn::settings_store::hardware::randr {
namespace {

// Two displays side by side, a third one attached but off; three controllers.
Screen two_lit_one_off() {
    Screen screen;
    screen.max_width = 8192;
    screen.max_height = 8192;
    screen.primary = 11;
    screen.outputs = {
        {11,
         "eDP-1",
         true,
         101,
         {101, 102, 103},
         {{1, {2560, 1600, 60000}}, {2, {1920, 1080, 60000}}},
         ""},
        {12,
         "DP-1",
         true,
         102,
         {101, 102, 103},
         {{2, {1920, 1080, 60000}}, {3, {1920, 1080, 50000}}},
         "DELL U2720Q"},
        {13, "HDMI-1", true, 0, {103}, {{4, {1280, 1024, 60000}}}, ""},
    };
    screen.crtcs = {
        {101, 0, 0, 2560, 1600, 1, kRotate0, kRotations, {11}},
        {102, 2560, 0, 1920, 1080, 2, kRotate0, kRotate0, {12}},
        {103, 0, 0, 0, 0, 0, kRotate0, kRotate0, {}},
    };
    return screen;
}

TEST(RandrPlan, TheScreenAsReadIsTheConfigurationAndTheSnapshot) {
    const Screen screen = two_lit_one_off();
    const DisplayConfig config = config_of(screen);
    ASSERT_EQ(config.outputs.size(), 3U);
    EXPECT_TRUE(config.outputs.at("eDP-1").primary);
    EXPECT_EQ(config.outputs.at("DP-1").position, (OutputPosition{2560, 0}));
    // Off, and placed where turning it on puts it: after the others.
    EXPECT_FALSE(config.outputs.at("HDMI-1").enabled);
    EXPECT_EQ(config.outputs.at("HDMI-1").position, (OutputPosition{4480, 0}));

    const auto snapshot = snapshot_of(screen);
    ASSERT_TRUE(snapshot.outputs);
    EXPECT_TRUE((*snapshot.outputs)[0].built_in);
    EXPECT_EQ((*snapshot.outputs)[1].display_name, "DELL U2720Q");
    EXPECT_EQ((*snapshot.outputs)[0].transforms->size(), 4U);
    EXPECT_EQ((*snapshot.outputs)[2].current_mode, std::nullopt);
}

// The server lists a mode added by hand after the ones it found; the page lists them largest
// first, the faster refresh first among equals. The plan's own fallback, the server's first
// mode, is untouched.
TEST(RandrPlan, ModesAreListedLargestFirst) {
    Screen screen = two_lit_one_off();
    screen.outputs[0].modes = {{5, {640, 480, 60000}},
                               {6, {1024, 768, 60000}},
                               {7, {1920, 1080, 50000}},
                               {8, {1920, 1080, 60000}}};
    screen.crtcs[0].mode = 8;
    const auto snapshot = snapshot_of(screen);
    ASSERT_TRUE(snapshot.outputs);
    EXPECT_EQ((*snapshot.outputs)[0].modes,
              (std::vector<OutputMode>{{1920, 1080, 60000},
                                       {1920, 1080, 50000},
                                       {1024, 768, 60000},
                                       {640, 480, 60000}}));
    EXPECT_EQ((*snapshot.outputs)[0].current_mode, (OutputMode{1920, 1080, 60000}));
    EXPECT_EQ(screen.outputs[0].modes.front().id, 5U);
}

TEST(RandrPlan, MovesTheLayoutToTheOriginAndChangesOnlyWhatChanged) {
    const Screen screen = two_lit_one_off();
    DisplayConfig config = config_of(screen);
    config.outputs["DP-1"].position = {-1920, 0};
    const auto plan = plan_layout(screen, config);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->width, 4480U);
    EXPECT_EQ(plan->height, 1600U);
    EXPECT_EQ(plan->off, (std::vector<Id>{101, 102}));
    ASSERT_EQ(plan->on.size(), 2U);
    EXPECT_EQ(plan->on[0], (CrtcSetting{101, 1920, 0, 1, kRotate0, {11}}));
    EXPECT_EQ(plan->on[1], (CrtcSetting{102, 0, 0, 2, kRotate0, {12}}));
    EXPECT_EQ(plan->primary, 11U);

    // Nothing changed: nothing to turn off or set.
    const auto same = plan_layout(screen, config_of(screen));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->off.empty());
    EXPECT_TRUE(same->on.empty());
}

TEST(RandrPlan, AMirrorSitsOnItsTargetAndATurnedOnDisplayTakesAFreeController) {
    const Screen screen = two_lit_one_off();
    DisplayConfig config = config_of(screen);
    config.outputs["DP-1"].mirror = "eDP-1";
    config.outputs["DP-1"].mode = OutputMode{1920, 1080, 60000};
    config.outputs["eDP-1"].mode = OutputMode{1920, 1080, 60000};
    config.outputs["HDMI-1"].enabled = true;
    const auto plan = plan_layout(screen, config);
    ASSERT_TRUE(plan) << plan.error();
    ASSERT_EQ(plan->on.size(), 3U);
    EXPECT_EQ(plan->on[1].x, plan->on[0].x);
    EXPECT_EQ(plan->on[1].y, plan->on[0].y);
    EXPECT_EQ(plan->on[2].crtc, 103U);
    EXPECT_EQ(plan->on[2].x, 4480);
}

TEST(RandrPlan, RefusesWhatTheServerCannotShow) {
    struct Case {
        const char* name;
        void (*change)(DisplayConfig&);
        const char* message;
    };
    const Case cases[] = {
        {"rotation",
         [](DisplayConfig& c) { c.outputs["DP-1"].transform = OutputTransform::rotate180; },
         "DP-1 cannot be turned upside down."},
        {"too big",
         [](DisplayConfig& c) {
             c.outputs["DP-1"].position = {7000, 0};
         },
         "This layout needs 8920 × 1600 pixels; the X server can show at most 8192 × 8192."},
        {"mirror of nothing", [](DisplayConfig& c) { c.outputs["DP-1"].mirror = "HDMI-1"; },
         "DP-1 cannot mirror HDMI-1: that display is not in use."},
        {"no controller",
         [](DisplayConfig& c) {
             c.outputs["HDMI-1"].enabled = true;
             c.outputs["DP-1"].enabled = true;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen = two_lit_one_off();
        if (c.message == nullptr) {
            // The third display's only controller is already taken.
            screen.crtcs[2] = {103, 2560, 0, 1920, 1080, 2, kRotate0, kRotate0, {12}};
            screen.outputs[1].crtc = 103;
            screen.crtcs[1].mode = 0;
            screen.crtcs[1].outputs = {};
        }
        DisplayConfig config = config_of(screen);
        c.change(config);
        const auto plan = plan_layout(screen, config);
        ASSERT_FALSE(plan);
        if (c.message != nullptr) {
            EXPECT_EQ(plan.error(), c.message);
        } else {
            EXPECT_EQ(plan.error(),
                      "HDMI-1 cannot be turned on: no display controller is free for it.");
        }
    }
}

TEST(EdidName, ReadsTheMonitorNameOrTheMakerAndProduct) {
    std::array<unsigned char, 128> edid{};
    const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), edid.begin());
    // The second descriptor names the display, ended by a line feed and padded with spaces.
    const std::size_t at = 54 + 18;
    edid[at + 3] = 0xFC;
    const char name[] = "DELL U2720Q\n ";
    std::copy(name, name + 13, edid.begin() + at + 5);
    EXPECT_EQ(edid_display_name(edid), "DELL U2720Q");
    // Without a name: the maker ("BOE" in five-bit letters) and the product number.
    edid[at + 3] = 0x00;
    edid[8] = 0x09;
    edid[9] = 0xE5;
    edid[10] = 0x5F;
    edid[11] = 0x09;
    EXPECT_EQ(edid_display_name(edid), "BOE 0x095F");
    edid[8] = 0x00;
    edid[9] = 0x00;
    EXPECT_EQ(edid_display_name(edid), "");
    edid[0] = 0x01;
    EXPECT_EQ(edid_display_name(edid), "");
    EXPECT_EQ(edid_display_name(std::span(edid).first(64)), "");
}

}  // namespace
}  // namespace mirn::settings_store::hardware::randr
