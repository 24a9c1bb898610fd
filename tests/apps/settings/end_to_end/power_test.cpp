// The Power section on the real program: its catalogue, its operations reaching the device and
// the preferences, and what a person presses on its page.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/host_calls.hpp"
#include "support/running_app.hpp"

namespace settings {
namespace {

using testing::activate;
using testing::device_document;
using testing::invoke;
using testing::settings_document;
using testing::settled;

// The resource id that every call in this file addresses: the catalogue lookups, the actions and
// the invocations.
constexpr const char* kPower = "settings.section:power";

// Invokes the action and waits for its end.
nlohmann::json run_power(testing::RunningApp& app, const std::string& action,
                         const std::string& args) {
    // invoke answers at once. Any state other than "pending" is already the final outcome and is
    // returned as is. Otherwise settled waits on the invocation id until it ends.
    const auto started = invoke(app, kPower, action, args);
    if (started["state"] != "pending") return started;
    return settled(app, started["invocation"]);
}

TEST(PowerEndToEnd, TheCatalogueListsItsActionsWithTheChargeCapLast) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();
    // The section offers the cap once the battery's answer has come in.
    const auto resource = testing::resource_when(app, kPower, [](const nlohmann::json& power) {
        return testing::action_of(power, "set-charge-cap") != nullptr;
    });
    ASSERT_TRUE(resource.is_object()) << resource;
    std::vector<std::string> ids;
    // The ids are kept in catalogue order, so the comparison checks both which 13 actions are
    // offered and that set-charge-cap comes last.
    for (const auto& action : resource["actions"]) ids.push_back(action["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"open", "auto_suspend", "profile", "suspend-after",
                                             "blank-after", "lock-after", "saver-suspend",
                                             "balanced-suspend", "performance-suspend", "lid",
                                             "power_key", "critical", "set-charge-cap"}));
    // The last entry is the cap, as the order check above requires, so its fields are read from
    // back().
    const auto& cap = resource["actions"].back();
    EXPECT_TRUE(cap["privileged"]);
    EXPECT_EQ(cap["label"], "Set battery charge cap");
    EXPECT_EQ(cap["input"]["properties"]["percent"]["enum"],
              nlohmann::json::parse(R"(["60%", "80%", "100%"])"));
    // The bound i + 1 < size skips the final entry, so each action except the cap must be
    // unprivileged. An empty list simply runs no iterations.
    for (std::size_t i = 0; i + 1 < resource["actions"].size(); ++i) {
        EXPECT_FALSE(resource["actions"][i]["privileged"]) << ids[i];
    }
}

TEST(PowerEndToEnd, ProfilesTimeoutsAndActionsLandOnTheDeviceAndInTheSettings) {
    testing::RunningApp app;
    ASSERT_TRUE(app.launch()) << app.error();

    // The action takes the label a person sees, while the device stores its own key: "Performance"
    // becomes "performance", and the output repeats the label.
    auto done = run_power(app, "profile", R"({"choice":"Performance"})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Performance is now active.");
    EXPECT_EQ(device_document(app)["power"]["profile"], "performance");

    // The same request again changes nothing, is answered, and leaves the executor free.
    done = run_power(app, "profile", R"({"choice":"Performance"})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Performance is now active.");

    done = run_power(app, "lid", R"({"choice":"Do nothing"})");
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "Lid-close action saved.");
    done = run_power(app, "blank-after", R"({"choice":"Never"})");
    EXPECT_EQ(done["output"], "Screen blank timeout saved.") << done;
    const auto power = settings_document(app)["power"];
    // Labels map to stored values: "Do nothing" is saved as "ignore", and "Never" is saved as 0
    // blank minutes.
    EXPECT_EQ(power["lid_close_action"], "ignore");
    EXPECT_EQ(power["blank_minutes"], 0);

    // The page shows the new labels.
    std::string tree_text;
    // The Accessibility method returns the window's tree as a JSON string, which is parsed before
    // searching.
    app.proxy()
        .callMethod("Accessibility")
        .onInterface(testing::RunningApp::kInterface)
        .storeResultsTo(tree_text);
    const auto tree = nlohmann::json::parse(tree_text);
    const std::string text = tree.dump();
    auto value_of = [&](const std::string& id) {
        // A std::function lets the lambda call itself. The search is depth-first, and the first
        // node whose id matches and whose value is a string wins. Iterating an object visits its
        // values, so nested children arrays are reached. It returns nullopt when no node matches.
        std::function<std::optional<std::string>(const nlohmann::json&)> find =
            [&](const nlohmann::json& node) -> std::optional<std::string> {
            if (node.is_object() && node.contains("id") && node["id"] == id &&
                node.contains("value") && node["value"].is_string()) {
                return node["value"].get<std::string>();
            }
            if (node.is_object() || node.is_array()) {
                for (const auto& child : node) {
                    if (auto found = find(child)) return found;
                }
            }
            return std::nullopt;
        };
        return find(tree);
    };
    // Only the first 2000 characters of the tree are printed on failure, to keep the message
    // readable.
    EXPECT_EQ(value_of("power.lid"), "Do nothing") << text.substr(0, 2000);
    EXPECT_EQ(value_of("power.blank"), "Never");
    EXPECT_EQ(value_of("power.profile"), "Performance");

    // The action offers only its table; an operation sent past it is refused with the
    // executor's text.
    done = run_power(app, "suspend-after", R"({"choice":"1 minute"})");
    EXPECT_EQ(done["state"], "failed") << done;
    done = testing::start_operation(
        app, "settings.power-operation", testing::kEffect,
        R"({"SetSuspendTimeout":{"profile":"default","label":"1 minute"}})");
    EXPECT_EQ(done["state"], "failed") << done;
    EXPECT_EQ(done["message"], "unsupported suspend timeout");

    // What a person presses on the page.
    const auto pressed = activate(app, "power.charge_limit", "set-value", "60%");
    ASSERT_EQ(pressed["state"], "pending") << pressed;
    done = settled(app, pressed["invocation"]);
    EXPECT_EQ(done["state"], "completed") << done;
    EXPECT_EQ(done["output"], "hardware confirmed a 60% charge cap");
    EXPECT_EQ(device_document(app)["battery"]["charge_control"]["current"], 60);

    // Stores an image of the window as it now looks, under this name.
    EXPECT_TRUE(testing::save_frame(app, "settings-window-power"));
}

}  // namespace
}  // namespace settings
