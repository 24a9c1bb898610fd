#pragma once

// The badges of a shown page with the toolkit tone each draws in, and the one colour a status
// word has on whichever page shows it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/widget.hpp"
#include "ui/theme/theme.hpp"
#include "ui/widget/badge.hpp"

namespace settings::testing {

struct ShownBadge {
    std::string label;
    mirn::ui::theme::BadgeTone tone;
};

inline void collect_badges(const mirn::toolkit::Widget& widget, std::vector<ShownBadge>& badges) {
    if (const auto* badge = dynamic_cast<const mirn::ui::widget::Badge*>(&widget)) {
        if (const auto* tone = std::get_if<std::uint8_t>(&badge->style())) {
            badges.push_back({badge->label(), static_cast<mirn::ui::theme::BadgeTone>(*tone)});
        }
    }
    widget.children([&](const mirn::toolkit::Widget& child) {
        collect_badges(child, badges);
        return mirn::toolkit::Walk::Continue;
    });
}

// The page's tone badges, depth first.
inline std::vector<ShownBadge> page_badges(const mirn::toolkit::Widget& root) {
    std::vector<ShownBadge> badges;
    collect_badges(root, badges);
    return badges;
}

// The colour each status word reads in, on every page that shows it.
inline const std::map<std::string, mirn::ui::theme::BadgeTone, std::less<>>& word_tones() {
    using enum mirn::ui::theme::BadgeTone;
    static const std::map<std::string, mirn::ui::theme::BadgeTone, std::less<>> tones = {
        {"Online", success},   {"Ready", success},        {"Active", success},
        {"Up to date", success}, {"Administrator", success}, {"This device", success},
        {"Offline", warning},  {"Sign in again", warning}, {"Revoked", warning},
        {"Standard", warning}, {"Available", warning},     {"Home server", warning},
        {"Needs attention", danger}, {"Not checked yet", neutral}, {"Disabled", neutral},
    };
    return tones;
}

// Checks that every badge of the page reads in its word's colour; answers the labels in page
// order. A word the table does not know fails: each word a page shows has its colour there.
inline std::vector<std::string> badges_in_their_colours(const mirn::toolkit::Widget& root) {
    std::vector<std::string> seen;
    for (const ShownBadge& badge : page_badges(root)) {
        const auto tone = word_tones().find(badge.label);
        EXPECT_NE(tone, word_tones().end()) << badge.label;
        if (tone != word_tones().end()) {
            EXPECT_EQ(badge.tone, tone->second) << badge.label;
        }
        seen.push_back(badge.label);
    }
    return seen;
}

}  // namespace settings::testing
