/*
 * Tests how the settings resource tree is built. It checks the root and its one child per sidebar
 * section, the kind of each section, the fixed open navigation, lookups in the open-only root, the
 * contract builders, the preference pane context, and the argument converters and closure-based
 * specs. The fixture points XDG_CONFIG_HOME at a temporary folder for each process, so preferences
 * read while building the tree come from there. It puts the variable back afterwards.
 */
#include "resources/resource_tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/action_args.hpp"
#include "resources/spec_builders.hpp"

namespace settings::actions {
namespace {

namespace ma = mirn::actions;

// The preferences are read from a folder of the test's own.
class ResourceTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // Named by process id, so test processes running at the same time do not share a folder.
        root_ = std::filesystem::temp_directory_path() /
                ("settings-resources-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
        // Saves the earlier value for TearDown; if the variable was unset, saved_ stays empty.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        ::setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    // Restores or unsets the variable so the environment is left as it was found, then deletes the
    // folder and everything in it.
    void TearDown() override {
        if (saved_) {
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        std::filesystem::remove_all(root_);
    }

    // The temporary config folder for this run.
    std::filesystem::path root_;
    // Empty when XDG_CONFIG_HOME was unset at SetUp, which makes TearDown unset it rather than
    // restore it.
    std::optional<std::string> saved_;
};

TEST_F(ResourceTree, TheRootHoldsEverySectionInSidebarOrderWithOpenFirst) {
    const mirn::collab::Document document;
    // Built from an empty document, no extra inputs and a null pointer; the result is a list
    // holding exactly one root.
    const auto tree = settings_resource_tree(document, {}, nullptr);
    ASSERT_EQ(tree.size(), 1U);
    const ma::Resource& root = tree.front();
    EXPECT_EQ(root.id(), "settings.root");
    EXPECT_EQ(root.kind(), "settings.root");
    EXPECT_EQ(root.label(), "Settings");
    // One child per kSidebarOrder entry, in that order, and each child's first action is "open".
    ASSERT_EQ(root.children().size(), kSidebarOrder.size());
    for (std::size_t i = 0; i < kSidebarOrder.size(); ++i) {
        const Section section = kSidebarOrder[i];
        const ma::Resource& child = root.children()[i];
        SCOPED_TRACE(section_id(section));
        EXPECT_EQ(child.id(), section_resource_id(section));
        EXPECT_EQ(child.label(), section_title(section));
        ASSERT_FALSE(child.actions().empty());
        EXPECT_EQ(child.actions().front().id(), "open");
    }
}

TEST_F(ResourceTree, SectionKindsDifferOnlyInTheFullResource) {
    struct Case {
        Section section;
        std::string kind;
    };
    // Only sections with richer content get their own kind; Network and About keep the generic
    // "settings.section".
    const Case cases[] = {
        {Section::DefaultApps, "settings.default-apps"},
        {Section::ExternalAccounts, "settings.accounts"},
        {Section::AgentModels, "settings.agent-models"},
        {Section::Network, "settings.section"},
        {Section::About, "settings.section"},
    };
    const mirn::collab::Document document;
    const Preferences prefs;
    // Inputs built from an empty document and default preferences.
    const CatalogueInputs inputs{document, prefs, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(section_id(c.section));
        EXPECT_EQ(section_resource(c.section, inputs, nullptr).kind(), c.kind);
        // The open-only resource has the generic kind for every section.
        EXPECT_EQ(section_open_resource(c.section).kind(), "settings.section");
    }
    // In the full resource, Permissions and About each have a single action.
    EXPECT_EQ(section_resource(Section::Permissions, inputs, nullptr).actions().size(), 1U);
    EXPECT_EQ(section_resource(Section::About, inputs, nullptr).actions().size(), 1U);
}

TEST(OpenAction, IsANavigationWithTheSectionIdAsItsFixedPayload) {
    const ma::Resource resource = section_open_resource(Section::DefaultApps);
    ASSERT_EQ(resource.actions().size(), 1U);
    const ma::ActionSpec& open = resource.actions().front();
    // The label is "Open" followed by the section's title.
    EXPECT_EQ(open.label(), "Open Apps & Files");
    EXPECT_EQ(open.kind(), ma::OperationKind::Navigation);
    EXPECT_FALSE(open.contract());
    EXPECT_TRUE(open.params().empty());
    // The payload is fixed, so any arguments, even fields the action does not declare, produce the
    // same result.
    for (std::string_view args : {"{}", R"({"value":true,"choice":"x"})"}) {
        const auto encoded = open.build_json(args);
        ASSERT_TRUE(encoded) << args;
        EXPECT_EQ(encoded->operation, "settings.open-pane");
        // The payload is a JSON string, so the section id keeps its quotes.
        EXPECT_EQ(encoded->payload, R"("default-apps")");
    }
}

TEST(OpenAction, TheOpenOnlyRootAnswersItsOwnId) {
    // open_only_root answers a lookup by a section's id and also by the root's own id.
    const auto found = ma::find_resource(open_only_root(), "settings.section:about");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->actions().size(), 1U);
    EXPECT_TRUE(ma::find_resource(open_only_root(), "settings.root"));
}

TEST(SpecBuilders, TheOperationContractCarriesItsTagsAndATextOutput) {
    const ma::ActionContract contract = operation_contract({"device-local", "storage"});
    EXPECT_EQ(contract.tags, (std::vector<std::string>{"device-local", "storage"}));
    // A JSON Schema for a string, which is the text output the test name mentions.
    EXPECT_EQ(contract.output_schema, R"({"type":"string"})");
    EXPECT_TRUE(contract.effect.changes_state());
    EXPECT_EQ(contract.first_marks, (std::array<std::uint8_t, 2>{0, 2}));
    EXPECT_EQ(contract.second_marks, (std::array<std::uint8_t, 2>{1, 3}));
}

TEST(PreferencePaneContext, NamesThePaneOnlyWhenItsPreferencesChanged) {
    // false means the pane's preferences did not change, so no context is produced.
    EXPECT_FALSE(preference_pane_context(false, "power", "Power", "Change power preferences"));
    const auto context = preference_pane_context(true, "personal-apps", "Personal app defaults",
                                                 "Change default apps");
    ASSERT_TRUE(context);
    // The id is the pane id with "settings.preference:" in front; the kind, app id and app name
    // are fixed.
    EXPECT_EQ(context->resource_id, "settings.preference:personal-apps");
    EXPECT_EQ(context->resource_kind, "settings.preference-pane");
    EXPECT_EQ(context->title, "Personal app defaults");
    EXPECT_EQ(context->summary, "Change default apps");
    EXPECT_EQ(context->app_id, "io.mirn.settings");
    EXPECT_EQ(context->app_name, "Settings");
}

TEST(SpecBuilders, ConvertersShapeTheControlValueAsArguments) {
    // The name of the action's first parameter decides the argument key: "choice" or "label".
    const ma::ActionSpec with_choice = param_action_spec(
        "set-layout", "Set layout", "", ma::OperationKind::Configuration, std::nullopt,
        {ma::ActionParam::choice("choice", "Choice")},
        [](const ma::ActionArgs&) -> std::expected<ma::EncodedAction, ma::ActionError> {
            return ma::EncodedAction{};
        });
    const ma::ActionSpec with_label = param_action_spec(
        "set-shortcut", "Set shortcut", "", ma::OperationKind::Configuration, std::nullopt,
        {ma::ActionParam::choice("label", "Shortcut")},
        [](const ma::ActionArgs&) -> std::expected<ma::EncodedAction, ma::ActionError> {
            return ma::EncodedAction{};
        });
    // With no parameters at all, param_name_args falls back to the key "value".
    const ma::ActionSpec with_neither = fixed_action_spec("x", "X", ma::OperationKind::Effect, {});
    struct Case {
        const char* name;
        ma::ActionArgs args;
        std::string json;
    };
    const Case cases[] = {
        {"bool", bool_value_args(true), R"({"value":true})"},
        {"choice", choice_value_args("dark"), R"({"choice":"dark"})"},
        {"number", number_value_args(0.5), R"({"value":0.5})"},
        {"not a number", number_value_args(std::nan("")), R"({"value":null})"},
        {"infinity", number_value_args(HUGE_VAL), R"({"value":null})"},
        {"charge cap", charge_cap_args("80"), R"({"percent":"80"})"},
        {"parameter named choice", param_name_args(with_choice, "us"), R"({"choice":"us"})"},
        {"parameter named label", param_name_args(with_label, "Super+A"), R"({"label":"Super+A"})"},
        {"neither", param_name_args(with_neither, "x"), R"({"value":"x"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.args.to_json(), c.json) << c.name;
}

TEST(SpecBuilders, AParameterisedActionHoldsItsClosureToItsOperation) {
    const auto closure =
        [](const ma::ActionArgs& args) -> std::expected<ma::EncodedAction, ma::ActionError> {
        // The closure reads "value", which defaults to false, and takes its target operation from
        // an optional "to" argument.
        const std::string payload = args.boolean("value").value_or(false) ? "true" : "false";
        return ma::EncodedAction{args.text("to").value_or("settings.power-operation"), payload};
    };
    const ma::ActionSpec spec =
        param_action_spec("enable", "Enable", "Turns it on", ma::OperationKind::Effect,
                          std::string("settings.power-operation"),
                          {ma::ActionParam::boolean("value", "Enabled")}, closure);
    const auto on = spec.build_json(bool_value_args(true));
    ASSERT_TRUE(on);
    EXPECT_EQ(on->payload, "true");
    // A closure that names another operation is refused, not run.
    const auto other =
        spec.build_json(std::string_view(R"({"value":true,"to":"settings.user-operation"})"));
    // The closure returns settings.user-operation while the spec declares
    // settings.power-operation, so build_json gives OperationMismatch instead of the closure's
    // result.
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind, ma::ActionErrorKind::OperationMismatch);
    // Arguments are checked against the parameters first.
    EXPECT_FALSE(spec.build_json(std::string_view(R"({"value":"yes"})")));
}

}  // namespace
}  // namespace settings::actions
