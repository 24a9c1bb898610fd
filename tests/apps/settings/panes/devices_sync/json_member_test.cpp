// The optional text of a JSON member, as the workspace files are read.
#include "panes/devices_sync/json_member.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/value.hpp"

namespace settings::panes::devices_sync {
namespace {

// Only a JSON string yields text, and the empty string stays "" rather than counting as absent;
// number, null, array, a missing key and a null pointer all give nullopt.
TEST(OptJsonStr, AnswersOnlyAStringsText) {
    using mirn::json::Value;
    // Each member holds a different JSON kind, so one document covers every case in the table.
    const Value doc(Value::Object{{"name", Value("Home")},
                                  {"empty", Value("")},
                                  {"number", Value(5)},
                                  {"null", Value()},
                                  {"list", Value(Value::Array{Value("x")})}});
    const struct {
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"name", "Home"},       {"empty", ""},          {"number", std::nullopt},
        {"null", std::nullopt}, {"list", std::nullopt}, {"absent", std::nullopt},
    };
    // Streaming the key names the failing case.
    for (const auto& c : cases) EXPECT_EQ(opt_json_str(doc.find(c.key)), c.expected) << c.key;
    EXPECT_EQ(opt_json_str(nullptr), std::nullopt);
}

}  // namespace
}  // namespace settings::panes::devices_sync
