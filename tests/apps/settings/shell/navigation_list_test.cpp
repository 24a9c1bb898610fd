#include "shell/navigation_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirn_ui/widget/text.hpp"

namespace settings {
namespace {

std::vector<std::string> texts(const toolkit::Widget& root) {
    std::vector<std::string> out;
    if (const auto* t = dynamic_cast<const mirn::ui::widget::Text*>(&root))
        out.push_back(t->text());
    root.for_each_child([&](const toolkit::Widget& child) {
        for (auto& text : texts(child)) out.push_back(std::move(text));
    });
    return out;
}

TEST(NavigationList, HeadingsAreUpperCasedInFull) {
    struct Case {
        std::string heading;
        std::string shown;
    };
    const Case cases[] = {
        {"Results", "RESULTS"},
        {"Accounts & Permissions", "ACCOUNTS & PERMISSIONS"},
        {"Geräte", "GERÄTE"},
    };
    for (const Case& c : cases) {
        const auto group = navigation_group(c.heading, {});
        EXPECT_EQ(texts(*group), std::vector<std::string>{c.shown}) << c.heading;
    }
}

TEST(NavigationList, NoMatchShowsTheTrimmedTextInTypographicQuotes) {
    EXPECT_EQ(no_match_hint("zzz"), "No settings match \u201Czzz\u201D");
    const auto requests = SectionRequests::create(kNoSection);
    const auto list = navigation_list(Section::Network, " \tqqqq  ", requests);
    EXPECT_EQ(texts(*list),
              (std::vector<std::string>{"RESULTS", "No settings match \u201Cqqqq\u201D"}));
}

}  // namespace
}  // namespace settings
