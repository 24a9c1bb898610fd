// The Updates page built from states: which cards show, in which order, and what they say.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collab/document.hpp"
#include "panes/updates/updates_view.hpp"

namespace settings::testing {
namespace {

using namespace panes::updates;
namespace fw = os_actions::firmware;

TEST(UpdatesPage, TheRollbackCardSaysWhatItCanDo) {
    UpdatesState state;
    state.loaded = true;
    std::vector<std::string> texts = rollback_card_texts(state);
    ASSERT_EQ(texts.size(), 3U);
    EXPECT_EQ(texts[0], "Go back to the previous image");
    EXPECT_EQ(texts[1], "There is no previous image on this machine yet.");

    state.rollback_label = "Mirn 41";
    texts = rollback_card_texts(state);
    EXPECT_EQ(texts[1], "Previous image: Mirn 41");
    EXPECT_EQ(texts.back(), "Roll back\u2026");

    state.rollback_review_open = true;
    texts = rollback_card_texts(state);
    ASSERT_EQ(texts.size(), 6U);
    EXPECT_EQ(texts[1], "Roll back to Mirn 41?");
    EXPECT_EQ(texts.back(), "Roll back and restart later");
}

TEST(UpdatesPage, FirmwareRowsNameTheirVersions) {
    fw::FirmwareUpdate update{"id", "Dock", {}, "1.0", "1.2", std::nullopt, false};
    EXPECT_EQ(firmware_update_text(update), "1.0 \u2192 1.2");
    update.current_version.reset();
    EXPECT_EQ(firmware_update_text(update), "Update to 1.2");
    update.target_version.reset();
    EXPECT_EQ(firmware_update_text(update), "Update available");

    fw::FirmwareHistoryEntry entry{"Dock", "success", "1.0", "1.2", std::nullopt};
    EXPECT_EQ(firmware_history_text(entry), "1.0 \u2192 1.2 \u00b7 success");
    entry.previous_version.reset();
    EXPECT_EQ(firmware_history_text(entry), "1.2 \u00b7 success");
    entry.installed_version.reset();
    EXPECT_EQ(firmware_history_text(entry), "success");
}

TEST(UpdatesPage, HowUpdatesWorkHasTwoParagraphs) {
    const auto texts = how_updates_work_texts();
    EXPECT_TRUE(texts[0].starts_with("Mirn updates are atomic"));
    EXPECT_TRUE(texts[1].starts_with("If a new image fails to reach a login screen"));
}

}  // namespace
}  // namespace settings::testing
