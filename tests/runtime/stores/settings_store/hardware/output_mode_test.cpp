/*
 * Checks how an OutputMode is labelled and how OutputMode and OutputTransform are written to and
 * read from JSON, including the messages given for refused input.
 */
#include "settings_store/hardware/output_mode.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings_store/hardware/output_mode_json.hpp"

namespace mirn::settings_store::hardware {
namespace {

// The label shows the millihertz rate with as many decimals as needed and trailing zeros dropped:
// 59940 gives 59.94 Hz, 143981 gives 143.981 Hz.
TEST(OutputMode, LabelShowsTheExactRefreshRate) {
    struct Case {
        OutputMode mode;
        const char* label;
    };
    const Case cases[] = {
        {{1920, 1080, 60000}, "1920 × 1080 @ 60 Hz"},
        {{1920, 1080, 59940}, "1920 × 1080 @ 59.94 Hz"},
        {{2560, 1440, 143981}, "2560 × 1440 @ 143.981 Hz"},
        {{3840, 2160, 30005}, "3840 × 2160 @ 30.005 Hz"},
        {{640, 480, 0}, "640 × 480 @ 0 Hz"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mode.label(), c.label);

    // Every rate from 59000 to 61000 must give a distinct label, so rates one millihertz apart
    // never print the same.
    std::set<std::string> labels;
    for (std::uint32_t refresh = 59000; refresh <= 61000; ++refresh) {
        EXPECT_TRUE(labels.insert(OutputMode{1920, 1080, refresh}.label()).second) << refresh;
    }
}

// Writing uses the object form; reading takes the object in any member order, skipping unknown
// members such as x, or a three-element array in width, height, refresh order.
TEST(OutputMode, ReadsTheObjectAndTheArrayForm) {
    const OutputMode mode{1920, 1080, 60000};
    EXPECT_EQ(mirn::json::write(mode), R"({"width":1920,"height":1080,"refresh_mhz":60000})");
    EXPECT_EQ(mirn::json::read<OutputMode>("[1920,1080,60000]"), mode);
    EXPECT_EQ(
        mirn::json::read<OutputMode>(R"({"refresh_mhz":60000,"width":1920,"x":[1],"height":1080})"),
        mode);

    struct Case {
        const char* name;
        const char* json;
        const char* error;
    };
    const Case refused[] = {
        {"short array", "[1920,1080]",
         "invalid length 2, expected struct OutputMode with 3 elements at line 1 column 11"},
        {"long array", "[1920,1080,60000,1]", nullptr},
        {"missing member", R"({"width":1,"height":2})",
         "missing field `refresh_mhz` at line 1 column 22"},
        {"repeated member", R"({"width":1,"width":1,"height":2,"refresh_mhz":3})",
         "duplicate field `width` at line 1 column 18"},
    };
    for (const auto& c : refused) {
        const auto read = mirn::json::read<OutputMode>(c.json);
        ASSERT_FALSE(read.has_value()) << c.name;
        // The long-array case checks only that it is refused, not its message.
        if (c.error != nullptr) {
            EXPECT_EQ(read.error().message, c.error) << c.name;
        }
    }
}

// A transform is written as its variant name in a string; reading also takes an object whose
// single key is the name, and an unknown name is refused with all four accepted names listed.
TEST(OutputTransform, TravelsByVariantName) {
    EXPECT_EQ(mirn::json::write(OutputTransform::rotate270), R"("rotate270")");
    EXPECT_EQ(mirn::json::read<OutputTransform>(R"("rotate90")"), OutputTransform::rotate90);
    EXPECT_EQ(mirn::json::read<OutputTransform>(R"({"rotate180":null})"),
              OutputTransform::rotate180);
    const auto refused = mirn::json::read<OutputTransform>(R"("flipped")");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message,
              "unknown variant `flipped`, expected one of `normal`, `rotate90`, `rotate180`, "
              "`rotate270` at line 1 column 9");
}

}  // namespace
}  // namespace mirn::settings_store::hardware
