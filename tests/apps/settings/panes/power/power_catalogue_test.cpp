// What the Power section offers to automation, and how the pane's controls bind to it.
#include "panes/power/power_catalogue.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "panes/power/power_listing.hpp"
#include "sim_device/device_state.hpp"
#include "sim_device/scoped_state.hpp"

namespace settings::panes::power {
namespace {

namespace ma = mirn::actions;
using Texts = std::vector<std::string>;

const Texts kSuspend = {"5 minutes",  "10 minutes", "15 minutes", "30 minutes",
                        "45 minutes", "1 hour",     "Never"};
const Texts kIdle = {"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "Never"};
const Texts kActions = {"Suspend", "Lock screen", "Do nothing"};

// The payload an action's handler builds for the arguments, as JSON.
nlohmann::json payload_of(const ma::ActionSpec& spec, const ma::ActionArgs& args) {
    // The handler is reached through a pointer and returns something that can be empty. When it
    // refuses, the failure is recorded with the action id and a null JSON value is returned, so
    // the caller's comparison fails instead of the test crashing.
    auto encoded = (*spec.handler())(args);
    EXPECT_TRUE(encoded) << spec.id();
    if (!encoded) return {};
    // Every power action encodes to this one operation name. The payload is JSON text, and it is
    // parsed so that callers compare its structure rather than its key order or spacing.
    EXPECT_EQ(encoded->operation, "settings.power-operation");
    return nlohmann::json::parse(encoded->payload);
}

// The section's resource once the battery reading of the current device has come in: the
// catalogue lists the last reading, which loads off the calling thread.
ma::Resource loaded_power_resource() {
    // The listing is reset with ask_charge_cap as its reader, and its version is noted before the
    // read is started. The loop then waits until the version moves, polling every 5 ms for up to
    // 10 seconds. If the deadline passes, the resource is built from whatever the listing holds,
    // and later assertions fail instead of the test hanging.
    charge_cap_listing().reset(ask_charge_cap);
    const std::uint64_t before = charge_cap_listing().version();
    // The reading itself is discarded. The call is made only to start the load.
    static_cast<void>(charge_cap_listing().current());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (charge_cap_listing().version() == before &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Built only after the version has moved, so whether the charge-cap action is present reflects
    // the device's reading.
    return power_resource();
}

TEST(PowerCatalogue, OffersItsActionsInOrderWithTheChargeCapLastAndPrivileged) {
    mirn::sim_device::ScopedDeviceState device;
    const ma::Resource resource = loaded_power_resource();
    EXPECT_EQ(resource.id(), "settings.section:power");
    EXPECT_EQ(resource.kind(), "settings.section");
    EXPECT_EQ(resource.label(), "Power");
    // The section is flat and offers its actions directly, with no child resources.
    EXPECT_TRUE(resource.children().empty());

    // Each row is one expected action, in catalogue order. `param` and `param_label` describe its
    // single parameter, `choices` lists that parameter's allowed values (empty for the on/off
    // switch), and `tag` is the contract tag expected after "device-local".
    struct Row {
        const char* id;
        const char* label;
        const char* param;
        const char* param_label;
        Texts choices;
        const char* tag;
    };
    // auto_suspend is the only row with no choices, because its value is on or off. set-charge-cap
    // comes last, offers the simulated device's supported percentages and is the only row tagged
    // "hardware".
    const std::vector<Row> rows = {
        {"auto_suspend", "Set automatic suspend", "value", "Enabled", {}, "power"},
        {"profile",
         "Set power profile",
         "choice",
         "Choice",
         {"Power Saver", "Balanced", "Performance"},
         "power"},
        {"suspend-after", "Set idle suspend delay", "choice", "Choice", kSuspend, "power"},
        {"blank-after", "Set screen blank delay", "choice", "Choice", kIdle, "power"},
        {"lock-after", "Set automatic lock delay", "choice", "Choice", kIdle, "power"},
        {"saver-suspend", "Set Power Saver suspend delay", "choice", "Choice", kSuspend, "power"},
        {"balanced-suspend", "Set Balanced suspend delay", "choice", "Choice", kSuspend, "power"},
        {"performance-suspend", "Set Performance suspend delay", "choice", "Choice", kSuspend,
         "power"},
        {"lid", "Set lid-close action", "choice", "Choice", kActions, "power"},
        {"power_key", "Set power-key action", "choice", "Choice", kActions, "power"},
        {"critical", "Set critical-battery action", "choice", "Choice", kActions, "power"},
        {"set-charge-cap",
         "Set battery charge cap",
         "percent",
         "Charge percentage",
         {"60%", "80%", "100%"},
         "hardware"},
    };
    // Asserted rather than expected, so that the indexing into actions() below stays in range.
    ASSERT_EQ(resource.actions().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ma::ActionSpec& spec = resource.actions()[i];
        const Row& row = rows[i];
        EXPECT_EQ(spec.id(), row.id);
        EXPECT_EQ(spec.label(), row.label) << row.id;
        EXPECT_EQ(spec.kind(), ma::OperationKind::Effect) << row.id;
        EXPECT_EQ(spec.operation_name(), "settings.power-operation") << row.id;
        ASSERT_EQ(spec.params().size(), 1U) << row.id;
        const ma::ActionParam& param = spec.params()[0];
        EXPECT_EQ(param.name, row.param) << row.id;
        EXPECT_EQ(param.label, row.param_label) << row.id;
        EXPECT_TRUE(param.required) << row.id;
        EXPECT_EQ(param.description, std::nullopt) << row.id;
        EXPECT_EQ(param.choices, row.choices) << row.id;
        // The description is chosen by position. With 12 rows, i == 0 is auto_suspend ("On or
        // off…") and i == 11 is set-charge-cap ("…supported charge percentage"). Every row in
        // between expects the generic "available on this device" text.
        const std::string description = i == 0 ? "On or off on this device"
                                        : i + 1 == rows.size()
                                            ? "Choose a supported charge percentage"
                                            : "Choose a value available on this device";
        EXPECT_EQ(spec.description(), description) << row.id;
        ASSERT_TRUE(spec.contract()) << row.id;
        EXPECT_EQ(spec.contract()->tags, (Texts{"device-local", row.tag})) << row.id;
        // Only the last action, the charge cap, is privileged, and no action is destructive.
        EXPECT_EQ(spec.is_privileged(), i + 1 == rows.size()) << row.id;
        EXPECT_FALSE(spec.is_destructive()) << row.id;
    }
}

TEST(PowerCatalogue, LeavesTheChargeCapOutWhenTheHardwareHasNone) {
    mirn::sim_device::ScopedDeviceState device;
    // Removes the charge_control member from the simulated battery, so the device reports no cap
    // at all. The update must succeed for the rest of the test to mean anything.
    ASSERT_TRUE(mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        doc["battery"].erase("charge_control");
        return true;
    }));
    const ma::Resource resource = loaded_power_resource();
    // 11 is the twelve catalogue rows minus the charge cap.
    EXPECT_EQ(resource.actions().size(), 11U);
    EXPECT_EQ(resource.find_action(kChargeCapActionId), nullptr);
    // Known to be missing: no failure.
    const auto asked = ask_charge_cap();
    // ask_charge_cap returns an expected holding an optional. Success with nullopt means "no cap",
    // which differs from a failed read.
    ASSERT_TRUE(asked) << asked.error();
    EXPECT_EQ(*asked, std::nullopt);
}

// A cap that cannot be read offers no action either, as the page offers no control; the reading
// keeps its failure for the page instead of passing for a device without a cap.
TEST(PowerCatalogue, LeavesTheChargeCapOutWhileItCannotBeRead) {
    mirn::sim_device::ScopedDeviceState device;
    ASSERT_TRUE(mirn::sim_device::update([](mirn::sim_device::Json& doc) {
        // A string where an object is expected makes the cap unreadable rather than absent.
        doc["battery"]["charge_control"] = "unreadable";
        return true;
    }));
    const ma::Resource resource = loaded_power_resource();
    EXPECT_EQ(resource.find_action(kChargeCapActionId), nullptr);
    const auto asked = ask_charge_cap();
    ASSERT_FALSE(asked);
    // Unlike a missing cap, the unreadable one comes back as a failure with a message. The page
    // can then explain it.
    EXPECT_FALSE(asked.error().empty());
}

TEST(PowerCatalogue, EachActionSendsItsOperation) {
    mirn::sim_device::ScopedDeviceState device;
    const ma::Resource resource = loaded_power_resource();
    struct Case {
        const char* action;
        ma::ActionArgs args;
        const char* payload;
    };
    // Args with no value are not refused. auto_suspend then sends enabled false and lock-after an
    // empty label. The four suspend actions share SetSuspendTimeout and differ only in the profile
    // member: "default", "saver", "balanced" and "performance".
    const Case cases[] = {
        {"auto_suspend", ma::ActionArgs().with("value", true),
         R"({"SetAutoSuspend":{"enabled":true}})"},
        {"auto_suspend", ma::ActionArgs(), R"({"SetAutoSuspend":{"enabled":false}})"},
        {"profile", ma::ActionArgs().with("choice", std::string("Performance")),
         R"({"SetProfile":{"profile":"Performance"}})"},
        {"suspend-after", ma::ActionArgs().with("choice", std::string("Never")),
         R"({"SetSuspendTimeout":{"profile":"default","label":"Never"}})"},
        {"saver-suspend", ma::ActionArgs().with("choice", std::string("1 hour")),
         R"({"SetSuspendTimeout":{"profile":"saver","label":"1 hour"}})"},
        {"balanced-suspend", ma::ActionArgs().with("choice", std::string("5 minutes")),
         R"({"SetSuspendTimeout":{"profile":"balanced","label":"5 minutes"}})"},
        {"performance-suspend", ma::ActionArgs().with("choice", std::string("Never")),
         R"({"SetSuspendTimeout":{"profile":"performance","label":"Never"}})"},
        {"blank-after", ma::ActionArgs().with("choice", std::string("1 minute")),
         R"({"SetBlankTimeout":{"label":"1 minute"}})"},
        {"lock-after", ma::ActionArgs(), R"({"SetLockTimeout":{"label":""}})"},
        {"lid", ma::ActionArgs().with("choice", std::string("Do nothing")),
         R"({"SetLidAction":{"action":"Do nothing"}})"},
        {"power_key", ma::ActionArgs().with("choice", std::string("Suspend")),
         R"({"SetPowerKeyAction":{"action":"Suspend"}})"},
        {"critical", ma::ActionArgs().with("choice", std::string("Lock screen")),
         R"({"SetCriticalAction":{"action":"Lock screen"}})"},
    };
    for (const Case& c : cases) {
        const ma::ActionSpec* spec = resource.find_action(c.action);
        // find_action returns nullptr for an unknown id, so the pointer is checked before it is
        // dereferenced.
        ASSERT_NE(spec, nullptr) << c.action;
        EXPECT_EQ(payload_of(*spec, c.args), nlohmann::json::parse(c.payload)) << c.action;
    }
}

TEST(PowerCatalogue, TheChargeCapArgumentFallsBackToTheCapturedLimit) {
    const std::vector<std::uint32_t> supported = {60, 80, 100};
    // 80 is the captured limit. It is sent whenever the argument is absent or cannot be read as a
    // percentage.
    const ma::ActionSpec spec = charge_cap_action(supported, 80);
    struct Case {
        std::optional<std::string> percent;
        std::uint32_t sent;
    };
    // Accepted forms are an optional single leading '+', decimal digits, then any number of '%'
    // signs: "60%%" gives 60 and "+90" gives 90. The parse does not check the number against the
    // supported list. A leading space, letters, a minus sign, a lone or doubled sign, a space
    // before '%', hex, the empty string, and 4294967296 (one past the 32-bit range) all fall back
    // to 80.
    const Case cases[] = {
        {"60%", 60}, {"60%%", 60},       {"60", 60},   {"+90", 90},         {" 60", 80},
        {"6O", 80},  {std::nullopt, 80}, {"-5", 80},   {"%", 80},           {"+", 80},
        {"++5", 80}, {"60 %", 80},       {"0x3c", 80}, {"4294967296%", 80}, {"", 80},
    };
    for (const Case& c : cases) {
        ma::ActionArgs args;
        // An absent case never sets the key, which differs from the empty-string case that sets it
        // to "".
        if (c.percent) args.set("percent", *c.percent);
        // The number is checked both from the parser directly and through the handler's payload,
        // so the two paths must agree.
        EXPECT_EQ(charge_cap_percent(args, 80), c.sent) << c.percent.value_or("(absent)");
        EXPECT_EQ(payload_of(spec, args),
                  nlohmann::json({{"SetChargeLimit", {{"percent", c.sent}}}}))
            << c.percent.value_or("(absent)");
    }
}

// A binding ties a page control to a catalogue action. to_invocation turns the control's value
// into arguments aimed at the section resource.
TEST(PowerCatalogue, BindingsCarryTheControlsValuesAndNoneForAnUnknownAction) {
    const auto lid = power_choice_binding("lid");
    ASSERT_TRUE(lid);
    auto invocation = lid->to_invocation("Do nothing");
    ASSERT_TRUE(invocation);
    EXPECT_EQ(invocation->resource, "settings.section:power");
    EXPECT_EQ(invocation->arguments.to_json(), R"({"choice":"Do nothing"})");

    const auto auto_suspend = power_switch_binding("auto_suspend");
    ASSERT_TRUE(auto_suspend);
    // A switch binding carries its bool under "value", the parameter name auto_suspend declares.
    EXPECT_EQ(auto_suspend->to_invocation(true)->arguments.to_json(), R"({"value":true})");

    const std::vector<std::uint32_t> supported = {50, 100};
    const auto cap = charge_limit_binding(supported, 100);
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->action, "set-charge-cap");
    // The invocation keeps the control's text "50%" as given. Parsing it into a number is left to
    // the action.
    EXPECT_EQ(cap->to_invocation("50%")->arguments.to_json(), R"({"percent":"50%"})");
    // A limit the hardware does not offer is refused by the action itself.
    EXPECT_FALSE(cap->to_invocation("70%"));

    // An id the catalogue does not offer gives an empty binding rather than one that fails later.
    EXPECT_FALSE(power_choice_binding("no-such-action"));
    EXPECT_FALSE(power_switch_binding("profile-of-nothing"));
}

}  // namespace
}  // namespace settings::panes::power
