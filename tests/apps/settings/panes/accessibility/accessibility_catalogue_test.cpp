// What the Accessibility section offers to automation and the bindings of the page's controls.

#include "panes/accessibility/accessibility_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collab/document.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::accessibility {
namespace {

namespace ma = mirn::actions;

// Action ids in the order the resource lists them, so the tests check order as well as membership.
std::vector<std::string> ids_of(const ma::Resource& resource) {
    std::vector<std::string> ids;
    for (const ma::ActionSpec& spec : resource.actions()) ids.push_back(spec.id());
    return ids;
}

// The choices of the action's first parameter, or none when the action is missing or takes no
// parameters.
std::vector<std::string> choices_of(const ma::Resource& resource, std::string_view action) {
    const ma::ActionSpec* spec = resource.find_action(action);
    return spec == nullptr || spec->params().empty() ? std::vector<std::string>{}
                                                     : spec->params()[0].choices;
}

// The payload of the action with "choice" absent is not reachable; the current value is read
// through the closure by building with the choice the page would send.
std::string sent(const ma::Resource& resource, std::string_view action, std::string_view args) {
    const ma::ActionSpec* spec = resource.find_action(action);
    if (spec == nullptr) return "no action";
    // On success this gives the payload; otherwise it gives the error text, so a refused choice
    // shows up as text without any setting key.
    auto encoded = spec->build_json(args);
    return encoded ? encoded->payload : encoded.error().text();
}

// These switch actions are present whatever is installed; kChoices are the choice actions that are
// always present.
const std::vector<std::string> kSwitches = {
    "open",      "high-contrast", "reduce-motion",     "large-cursor",     "sticky-keys",
    "slow-keys", "visual-alerts", "pointer-crosshair", "thick-text-caret", "switch-control"};
const std::vector<std::string> kChoices = {"text-size", "cursor-size", "colour-filter",
                                           "magnifier", "switch-keys", "switch-scan"};

TEST(AccessibilityCatalogue, OffersTheInstalledComponentsOnly) {
    struct Case {
        const char* name;
        AssistiveComponents components;
        std::vector<std::string> extra_switches;
        std::vector<std::string> extra_choices;
    };
    const Case cases[] = {
        {"nothing installed", {}, {}, {}},
        {"keyboard", {.osk_installed = true}, {"on-screen-keyboard"}, {}},
        {"speech engine",
         {.speech_engine = kEspeakNg},
         {"screen-reader"},
         {"speech-rate", "speech-voice"}},
        {"both",
         {.osk_installed = true, .speech_engine = kSpeechDispatcher},
         {"on-screen-keyboard", "screen-reader"},
         {"speech-rate", "speech-voice"}},
    };
    // An empty document and default preferences are enough, since only the offered actions are
    // checked.
    const mirn::collab::Document doc;
    for (const Case& c : cases) {
        // The expected list is the fixed switches, then the component switches, then the fixed
        // choices, then the component choices. Either speech engine adds the screen reader and its
        // two speech choices.
        std::vector<std::string> expected = kSwitches;
        expected.insert(expected.end(), c.extra_switches.begin(), c.extra_switches.end());
        expected.insert(expected.end(), kChoices.begin(), kChoices.end());
        expected.insert(expected.end(), c.extra_choices.begin(), c.extra_choices.end());
        const ma::Resource resource = accessibility_resource(doc, Preferences{}, c.components);
        EXPECT_EQ(resource.id(), "settings.section:accessibility");
        EXPECT_EQ(ids_of(resource), expected) << c.name;
    }
}

TEST(AccessibilityCatalogue, ChoicesOfferThePanesOwnLabels) {
    const mirn::collab::Document doc;
    const ma::Resource resource =
        accessibility_resource(doc, Preferences{}, {.speech_engine = kSpeechDispatcher});
    EXPECT_EQ(choices_of(resource, "colour-filter"),
              (std::vector<std::string>{"Off", "Grayscale", "Inverted", "Grayscale + inverted"}));
    // Each choice action's description joins its labels with a comma and a space, in the same
    // order as its choices.
    EXPECT_EQ(resource.find_action("colour-filter")->description(),
              "Off, Grayscale, Inverted, Grayscale + inverted");
    EXPECT_EQ(choices_of(resource, "switch-keys"),
              (std::vector<std::string>{"F6 / F7", "F9 / F10", "1 / 2"}));
    EXPECT_EQ(choices_of(resource, "speech-voice").size(), 6U);
    EXPECT_EQ(resource.find_action("speech-voice")->description(),
              "System voice, English (US), English (UK), German, French, Spanish");
    EXPECT_EQ(resource.find_action("magnifier")->description(), "Off, 2×, 3×");
    EXPECT_EQ(resource.find_action("switch-scan")->label(), "Set automatic switch scan");
    EXPECT_EQ(resource.find_action("high-contrast")->label(), "Set high contrast");
    // A choice the pane knows yields a payload naming its setting. Protanopia is not among the
    // pane's labels, so it is refused before any setting is named.
    EXPECT_NE(
        sent(resource, "colour-filter", R"({"choice":"Grayscale"})").find("a11y.color_filter"),
        std::string::npos);
    EXPECT_EQ(sent(resource, "colour-filter", R"({"choice":"Protanopia"})").find("a11y."),
              std::string::npos)
        << "a text the pane does not know is refused";
    // Switch actions take a boolean value instead of a choice.
    EXPECT_NE(sent(resource, "sticky-keys", R"({"value":true})").find("a11y.sticky_keys"),
              std::string::npos);
}

TEST(AccessibilityCatalogue, TheControlsAreBoundToTheSectionsActions) {
    // A switch binding turns a bool into an invocation, a choice binding accepts only its own
    // labels, and an unknown name has no binding.
    const auto toggle = accessibility_switch_binding("sticky-keys");
    ASSERT_TRUE(toggle.has_value());
    EXPECT_EQ(toggle->resource, "settings.section:accessibility");
    auto invocation = toggle->to_invocation(true);
    ASSERT_TRUE(invocation.has_value());
    const auto choice = accessibility_choice_binding("switch-keys");
    ASSERT_TRUE(choice.has_value());
    EXPECT_TRUE(choice->to_invocation("1 / 2").has_value());
    EXPECT_FALSE(choice->to_invocation("Tab / Enter").has_value());
    EXPECT_FALSE(accessibility_switch_binding("no-such-switch").has_value());
}

}  // namespace
}  // namespace settings::panes::accessibility
