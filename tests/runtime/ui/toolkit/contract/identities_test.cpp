/*
 * Checks how widgets pick a fallback identifier, and checks that each listed identity's type name
 * ends with its widget name under one namespace. id_text_or treats empty text like a missing id.
 * optional_id_or falls back only when the id is absent and keeps a present empty one.
 */
#include "toolkit/identities.hpp"

#include <gtest/gtest.h>

namespace mirn::toolkit {
namespace {

TEST(Identities, TheTwoKindsOfDefaultIdDifferOnAnEmptyId) {
    struct Case {
        const char* name;
        std::string_view answer;
        std::string_view expected;
    };
    const std::optional<std::string> absent;
    const std::optional<std::string> empty = "";
    const std::optional<std::string> repeat = "input.repeat";
    // The results are computed while the table is built, so the loop only compares them, with each
    // case's name in the trace.
    const Case cases[] = {
        {"text input, empty id text", id_text_or("", kTextInputDefaultId), "text_input"},
        {"text input, own id", id_text_or("settings.search", kTextInputDefaultId),
         "settings.search"},
        {"dropdown, empty id text", id_text_or("", kDropdownDefaultId), "dropdown"},
        {"toggle, absent id", optional_id_or(absent, kToggleDefaultId), "toggle"},
        {"toggle, present empty id", optional_id_or(empty, kToggleDefaultId), ""},
        {"slider, absent id", optional_id_or(absent, kSliderDefaultId), "slider"},
        {"slider, own id", optional_id_or(repeat, kSliderDefaultId), "input.repeat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer, c.expected);
    }
}

TEST(Identities, ShortNameIsTheLastPathSegmentOfTheTypeName) {
    // Only identities listed here are checked.
    const WidgetIdentity all[] = {
        identity::kScrollable,  identity::kTextInput,
        identity::kProgressBar, identity::kShortcutRecorder,
        identity::kQrWidget,    identity::kRow,
        identity::kCard,        identity::kIconWidget,
        identity::kText,        identity::kBadge,
        identity::kSparkline,   identity::kButton,
        identity::kColumn,      identity::kSlider,
        identity::kSpacer,      identity::kToggle,
        identity::kDropdown,    identity::kAppShell,
        identity::kContainer,
    };
    for (const WidgetIdentity& id : all) {
        SCOPED_TRACE(id.type_name);
        EXPECT_TRUE(id.type_name.starts_with("mirn_ui::widget::"));
        // The widget name must follow a final "::", so a name that matches only part of the last
        // segment fails.
        EXPECT_TRUE(id.type_name.ends_with(std::string("::") + std::string(id.widget_name)));
    }
}

}  // namespace
}  // namespace mirn::toolkit
