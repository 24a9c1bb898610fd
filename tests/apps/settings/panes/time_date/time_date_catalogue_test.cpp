/*
 * Checks the time-and-date resource, which turns action invocations into encoded
 * "settings.time-date-operation" payloads. time_date_resource() lists the actions, and each spec
 * carries labels, one parameter, a contract and a handler. A handler reads JSON arguments into a
 * TimeDateOperation and encodes it with operation_json. The switch and choice bindings go the
 * other way, from a control's value to an invocation of that same resource. Each test runs with a
 * PrivateHome held by its fixture.
 */
#include "panes/time_date/time_date_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payloads/device_operations.hpp"
#include "payloads/payload.hpp"
#include "support/private_home.hpp"

namespace settings::panes::time_date {
namespace {

namespace ma = mirn::actions;
using actions::TimeDateOperation;
namespace td = actions::time_date;

class TimeDateCatalogueTest : public ::testing::Test {
  protected:
    testing::PrivateHome home_;
};

TEST_F(TimeDateCatalogueTest, TheResourceOffersTheThreeOperationsAfterOpen) {
    const ma::Resource resource = time_date_resource();
    EXPECT_EQ(resource.id(), "settings.section:time_date");
    std::vector<std::string> ids;
    for (const ma::ActionSpec& spec : resource.actions()) ids.push_back(spec.id());
    // "open" comes first, ahead of the three operations, so the list holds four ids.
    EXPECT_EQ(ids, (std::vector<std::string>{"open", "automatic-time", "24-hour", "timezone"}));

    struct Case {
        const char* id;
        const char* label;
        const char* description;
        ma::ActionParam param;
    };
    // The two switches share the boolean "value" parameter and its description; the zone takes a
    // "choice".
    const Case cases[] = {
        {"automatic-time", "Set automatic time", "On or off on this device",
         ma::ActionParam::boolean("value", "Whether this local time control is enabled")},
        {"24-hour", "Set 24-hour time", "On or off on this device",
         ma::ActionParam::boolean("value", "Whether this local time control is enabled")},
        {"timezone", "Set time zone", "IANA time-zone identifier",
         ma::ActionParam::choice("choice", "Time zone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ma::ActionSpec* spec = resource.find_action(c.id);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->label(), c.label);
        EXPECT_EQ(spec->description(), c.description);
        EXPECT_EQ(spec->params(), std::vector<ma::ActionParam>{c.param});
        // All three are effects on this device only: none is destructive or privileged, and each
        // carries the device-local and time-date tags.
        EXPECT_EQ(spec->kind(), ma::OperationKind::Effect);
        EXPECT_EQ(spec->operation_name(), "settings.time-date-operation");
        ASSERT_TRUE(spec->contract());
        EXPECT_EQ(spec->contract()->tags, (std::vector<std::string>{"device-local", "time-date"}));
        EXPECT_FALSE(spec->is_destructive());
        EXPECT_FALSE(spec->is_privileged());
    }
}

TEST_F(TimeDateCatalogueTest, HandlersReadTheirArgumentsLeniently) {
    const ma::Resource resource = time_date_resource();
    struct Case {
        const char* name;
        const char* id;
        const char* args;
        TimeDateOperation expected;
    };
    // Missing arguments do not fail. An absent value reads as false, an absent choice reads as
    // "UTC", and a given zone is passed on unchanged, without a check here.
    const Case cases[] = {
        {"automatic time on", "automatic-time", R"({"value":true})", td::SetAutomaticTime{true}},
        {"24-hour without value", "24-hour", "{}", td::SetHourCycle{false}},
        {"24-hour on", "24-hour", R"({"value":true})", td::SetHourCycle{true}},
        {"zone sent unchanged", "timezone", R"({"choice":"Pacific/Chatham"})",
         td::SetTimezone{"Pacific/Chatham"}},
        {"zone without choice", "timezone", "{}", td::SetTimezone{"UTC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto args = ma::ActionArgs::from_json(c.args);
        ASSERT_TRUE(args);
        const auto encoded = (*resource.find_action(c.id)->handler())(*args);
        ASSERT_TRUE(encoded);
        EXPECT_EQ(encoded->operation, "settings.time-date-operation");
        // The payload is compared with operation_json of the expected operation, so handler and
        // test must encode the same way.
        EXPECT_EQ(encoded->payload, actions::operation_json(c.expected));
    }
}

TEST_F(TimeDateCatalogueTest, BindingsTurnControlValuesIntoArguments) {
    const auto automatic = time_date_switch_binding("automatic-time");
    ASSERT_TRUE(automatic);
    const auto switched = automatic->to_invocation(true);
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->arguments.to_json(), R"({"value":true})");

    const auto zone = time_date_choice_binding("timezone");
    ASSERT_TRUE(zone);
    const auto chosen = zone->to_invocation("Asia/Tokyo");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->resource, "settings.section:time_date");
    EXPECT_EQ(chosen->action, "timezone");
    EXPECT_EQ(chosen->arguments.to_json(), R"({"choice":"Asia/Tokyo"})");

    // Binding names must match the action ids exactly; a different case or spelling gives no
    // binding.
    EXPECT_FALSE(time_date_switch_binding("Automatic-Time"));
    EXPECT_FALSE(time_date_choice_binding("time-zone"));
}

}  // namespace
}  // namespace settings::panes::time_date
