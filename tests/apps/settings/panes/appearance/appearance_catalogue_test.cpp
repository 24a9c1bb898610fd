// What the Appearance section offers to automation, labelled from the current values.

#include "panes/appearance/appearance_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collab/document.hpp"
#include "preferences/preferences.hpp"
#include "resources/resource_tree.hpp"
#include "resources/setting_specs.hpp"

namespace settings::panes::appearance {
namespace {

namespace ma = mirn::actions;

// Builds the Appearance section's resource from the given document and preferences, leaving the
// third input empty; tests call it again after changing either, so each label reflects the values
// at that moment.
ma::Resource built(const mirn::collab::Document& doc, const Preferences& prefs) {
    return actions::section_resource(Section::Appearance, {doc, prefs, {}}, appearance_catalogue);
}

// The payload an action sends with these arguments.
std::string sent(const ma::Resource& resource, std::string_view action, std::string_view args) {
    // A missing action yields the text "no action" rather than failing, and an encoding error
    // yields its message, so callers check for a substring in the result and a refusal shows up as
    // that substring being absent.
    const ma::ActionSpec* spec = resource.find_action(action);
    if (spec == nullptr) return "no action";
    auto encoded = spec->build_json(args);
    return encoded ? encoded->payload : encoded.error().text();
}

TEST(AppearanceCatalogue, OffersItsFiveSettingsAfterOpenInOrder) {
    const mirn::collab::Document doc;
    const ma::Resource resource = built(doc, Preferences{});
    EXPECT_EQ(resource.id(), "settings.section:appearance");
    std::vector<std::string> ids;
    for (const ma::ActionSpec& spec : resource.actions()) ids.push_back(spec.id());
    // "open" leads the list, followed by the five settings in the order the page shows them.
    EXPECT_EQ(ids, (std::vector<std::string>{"open", "theme", "high_contrast", "reduce_motion",
                                             "text_size", "ui_scale"}));
    const ma::ActionSpec& theme = *resource.find_action("theme");
    EXPECT_EQ(theme.label(), "Set theme");
    EXPECT_EQ(theme.description(), "Dark, Light, Dracula, Nord, Gruvbox, Solarized");
    ASSERT_EQ(theme.params().size(), 1U);
    // The description names only six themes while the parameter offers twelve choices, so the
    // description is not the full list.
    EXPECT_EQ(theme.params()[0].choices.size(), 12U);
    EXPECT_EQ(theme.params()[0].choices[2], "Mirn Blue");
    EXPECT_EQ(resource.find_action("text_size")->description(), "Small, Default, Large, Larger");
    EXPECT_EQ(resource.find_action("ui_scale")->description(), "90%, 100%, 110%, 125%, 150%");
    // Default preferences leave both toggles off, so each label offers to turn its setting on.
    EXPECT_EQ(resource.find_action("high_contrast")->label(), "Turn on high contrast");
    EXPECT_EQ(resource.find_action("reduce_motion")->label(), "Turn on reduced motion");
}

TEST(AppearanceCatalogue, TogglesFollowTheDocumentElseThePreferences) {
    Preferences prefs;
    prefs.appearance.high_contrast = true;
    mirn::collab::Document doc;
    const ma::Resource from_prefs = built(doc, prefs);
    EXPECT_EQ(from_prefs.find_action("high_contrast")->label(), "Turn off high contrast");
    // With empty arguments the toggle sends the opposite of the current value: the preferences
    // hold true, so the payload carries false.
    EXPECT_NE(sent(from_prefs, "high_contrast", "{}").find(R"("value":{"Bool":false})"),
              std::string::npos)
        << sent(from_prefs, "high_contrast", "{}");

    // Once the document holds a boolean it wins over the preferences: false here outweighs the
    // stored true.
    ASSERT_TRUE(doc.put(mirn::collab::ObjId::root(), "appearance.high_contrast",
                        mirn::collab::ScalarValue(false))
                    .has_value());
    // A text is no boolean, so reduce_motion still reads from the preferences, which leave it off.
    ASSERT_TRUE(doc.put(mirn::collab::ObjId::root(), "appearance.reduce_motion",
                        mirn::collab::ScalarValue(std::string("yes")))
                    .has_value());
    const ma::Resource from_doc = built(doc, prefs);
    EXPECT_EQ(from_doc.find_action("high_contrast")->label(), "Turn on high contrast");
    EXPECT_EQ(from_doc.find_action("reduce_motion")->label(), "Turn on reduced motion")
        << "an entry that is no boolean falls back to the preferences";
}

TEST(AppearanceCatalogue, ChoicesSendTheChosenTextAndRefuseOthers) {
    const mirn::collab::Document doc;
    const ma::Resource resource = built(doc, Preferences{});
    EXPECT_NE(sent(resource, "theme", R"({"choice":"Dracula"})").find(R"("appearance.theme")"),
              std::string::npos);
    EXPECT_NE(sent(resource, "theme", R"({"choice":"Dracula"})").find(R"("Dracula")"),
              std::string::npos);
    EXPECT_NE(sent(resource, "ui_scale", R"({"choice":"125%"})").find(R"("125%")"),
              std::string::npos);
    // "Sepia" is not among the choices, so no payload naming the theme key is produced.
    EXPECT_EQ(sent(resource, "theme", R"({"choice":"Sepia"})").find(R"("appearance.theme")"),
              std::string::npos)
        << "a text outside the list is refused";
}

}  // namespace
}  // namespace settings::panes::appearance
