/*
 * Tests the helpers that pick entries out of a settings resource by id. switch_binding_by_id finds
 * an action by id and returns a binding. The binding's to_invocation turns a switch state into
 * arguments, and its spec encodes those arguments as a SetSetting payload. find_item_resource
 * scans a list of child resources and returns only an input source or workspace whose item id
 * matches.
 */
#include "resources/binding_lookup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "resources/setting_specs.hpp"

namespace settings::actions {
namespace {

namespace ma = mirn::actions;

TEST(SwitchBindingById, BindsTheFirstActionOfThatIdAndSendsTheValue) {
    const ma::Resource resource =
        ma::Resource("settings.section:accessibility", "settings.section", "Accessibility")
            .with_action(setting_switch_spec("sticky", "First", "a11y.sticky_keys"))
            .with_action(setting_switch_spec("sticky", "Second", "a11y.slow_keys"));

    // An id with no matching action gives an empty result.
    EXPECT_FALSE(switch_binding_by_id(resource, "missing"));

    const auto binding = switch_binding_by_id(resource, "sticky");
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->resource, "settings.section:accessibility");
    EXPECT_EQ(binding->action, "sticky");
    // Both actions have the id "sticky", and the label "First" shows that the earlier one is
    // bound, so its key a11y.sticky_keys is the one the payload carries.
    EXPECT_EQ(binding->spec.label(), "First");
    // to_invocation(true) stores the switch state under the argument name "value".
    const auto invocation = binding->to_invocation(true);
    ASSERT_TRUE(invocation);
    EXPECT_EQ(invocation->arguments.to_json(), R"({"value":true})");
    // The spec wraps the value in a typed "Bool" tag inside the SetSetting payload.
    EXPECT_EQ(binding->spec.build_json(invocation->arguments)->payload,
              R"({"SetSetting":{"key":"a11y.sticky_keys","value":{"Bool":true}}})");
}

TEST(FindItemResource, TakesTheFirstInputSourceOrWorkspaceWithThatItemId) {
    // A lambda, so each case gets a fresh list to pass by value.
    auto children = [] {
        std::vector<ma::Resource> list;
        // A printer comes first with the same item id "us", but only input sources and workspaces
        // count, so it is skipped.
        list.emplace_back("settings.printer:us", "settings.printer", "Printer us");
        list.emplace_back("settings.input-source:us", "settings.input-source", "English (US)");
        // A duplicate of "us", so the "English (US)" expectation proves that the earlier entry is
        // returned.
        list.emplace_back("settings.input-source:us", "settings.input-source", "Second us");
        list.emplace_back("settings.device-mesh-workspace:w1", "settings.device-mesh-workspace",
                          "Workspace");
        list.emplace_back("settings.input-source:de", "settings.input-source", "German");
        return list;
    };
    struct Case {
        std::string item;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {"us", "English (US)"}, {"w1", "Workspace"}, {"de", "German"},
        {"u", std::nullopt},    {"", std::nullopt},  {"fr", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const auto found = find_item_resource(children(), c.item);
        // Presence is compared first, so *c.label below is read only when a label is expected.
        ASSERT_EQ(found.has_value(), c.label.has_value());
        if (found) {
            EXPECT_EQ(found->label(), *c.label);
        }
    }
    EXPECT_FALSE(find_item_resource({}, "us"));
}

}  // namespace
}  // namespace settings::actions
