/*
 * Checks that a connector is looked up in a live hardware snapshot, answering either the matching
 * descriptor or the reason it cannot. Matching is exact and case-sensitive, the first of two
 * outputs sharing a connector wins, and a snapshot with no output list is refused with a different
 * reason from one where the connector is simply missing.
 */
#include "display/live_output.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace settings::display {
namespace {

using mirn::settings_store::hardware::DisplayHardwareSnapshot;
using mirn::settings_store::hardware::OutputDescriptor;

TEST(RequireLiveDisplayOutput, AnswersTheOutputOrWhyNot) {
    // Two descriptors share DP-1 so that the first one, named monitor, must be the one returned.
    const DisplayHardwareSnapshot snapshot{.outputs = std::vector<OutputDescriptor>{
                                               {.connector = "eDP-1", .display_name = "first"},
                                               {.connector = "DP-1", .display_name = "monitor"},
                                               {.connector = "DP-1", .display_name = "second"},
                                           }};
    struct Case {
        const char* name;
        DisplayHardwareSnapshot snapshot;
        const char* connector;
        const char* display_name;  // of the answer, or null for a refusal
        const char* refusal;
    };
    // An empty output list means the output went away, while a snapshot with no list at all means
    // the capabilities could not be read.
    const Case cases[] = {
        {"found", snapshot, "eDP-1", "first", nullptr},
        {"first of two with the connector", snapshot, "DP-1", "monitor", nullptr},
        {"exact match only", snapshot, "dp-1", nullptr, "display output is no longer available"},
        {"prefix is not a match", snapshot, "DP", nullptr, "display output is no longer available"},
        {"no outputs at all", DisplayHardwareSnapshot{.outputs = std::vector<OutputDescriptor>{}},
         "eDP-1", nullptr, "display output is no longer available"},
        {"capabilities unavailable", DisplayHardwareSnapshot{}, "eDP-1", nullptr,
         "live display capabilities are unavailable"},
    };
    for (const auto& c : cases) {
        const auto answer = require_live_display_output(c.snapshot, c.connector);
        if (c.display_name != nullptr) {
            ASSERT_TRUE(answer.has_value()) << c.name;
            EXPECT_EQ(answer->connector, c.connector) << c.name;
            EXPECT_EQ(answer->display_name, c.display_name) << c.name;
        } else {
            ASSERT_FALSE(answer.has_value()) << c.name;
            // error() is read only after has_value() has been asserted false, and the refusal text
            // must match exactly.
            EXPECT_EQ(answer.error(), c.refusal) << c.name;
        }
    }
}

}  // namespace
}  // namespace settings::display
