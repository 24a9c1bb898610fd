/*
 * Tests humanize_identifier, which turns a code identifier into a sentence-case label. It also
 * tests ActionContext::enriched_by, which fills only the empty fields of a context from another
 * one, and with_app, which sets the app fields.
 */
#include "actions/action_context.hpp"

#include <gtest/gtest.h>

namespace mirn::actions {
namespace {

// Words are split at '-', '_', '.' and at case changes. The first word is capitalised and the rest
// are lower-cased, except that an all-capital run such as "HTTP" is kept. "ui" still becomes "Ui",
// and leading or trailing separators are dropped.
TEST(HumanizeIdentifier, SplitsCodeIdentifiersIntoASentenceCaseLabel) {
    struct Case {
        std::string_view identifier;
        std::string_view label;
    };
    const Case cases[] = {
        {"SetSetting", "Set setting"},
        {"set-charge-cap", "Set charge cap"},
        {"high_contrast", "High contrast"},
        {"HTTPProxy", "HTTP proxy"},
        {"ui.scale", "Ui scale"},
        {"--open--", "Open"},
        {"x", "X"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(humanize_identifier(c.identifier), c.label);
    }
}

// Non-empty fields of own (label and resource) win, and every empty field is taken from host.
// with_app's second argument is the app name.
TEST(ActionContext, EnrichedByFillsOnlyTheUnknownParts) {
    ActionContext own{"Set setting", "", "settings.preference:power", "", "", "", ""};
    ActionContext host{"Host label", "Host summary",     "host.resource", "host.kind",
                       "Host",       "io.mirn.settings", "Settings"};
    ActionContext expected{"Set setting", "Host summary", "settings.preference:power",
                           "host.kind",   "Host",         "io.mirn.settings",
                           "Settings"};
    EXPECT_EQ(own.enriched_by(host), expected);
    EXPECT_EQ(ActionContext(own).with_app("a", "b").app_name, "b");
}

}  // namespace
}  // namespace mirn::actions
