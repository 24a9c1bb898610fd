#include "panes/region_formats/region_pane.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "log/capture.hpp"
#include "panes/kit/control_saves.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/preferences.hpp"
#include "preferences/setting_entries.hpp"
#include "settings_store/deferred_saves.hpp"
#include "settings_store/document_watch.hpp"
#include "support/held_preferences_lock.hpp"
#include "support/linked_settings.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"

namespace settings::testing {
namespace {

using mirn::collab::ObjId;
using panes::region_formats::RegionFormatsPane;

constexpr std::string_view kCurrencyRefused = "\"Currency\" was not saved: ";

class RegionPaneTest : public ::testing::Test {
  protected:
    explicit RegionPaneTest(mirn::toolkit::Size viewport = {1280, 800})
        : fixture_(
              [this](const PaneInputs& in) {
                  auto pane = std::make_unique<RegionFormatsPane>(in.region_width, load_locale());
                  pane_ = pane.get();
                  return pane;
              },
              Section::RegionFormats, viewport) {}

    std::optional<std::string> text(std::string_view key) {
        return doc_text(fixture_.document(), ObjId::root(), key);
    }
    // A setting action from outside, as "settings.action" leaves it for the pane.
    void set_from_outside(std::string_view key, std::string value) {
        (void)fixture_.document().put(ObjId::root(), key,
                                      mirn::collab::ScalarValue(std::move(value)));
        ASSERT_TRUE(mark_setting_unapplied(fixture_.document(), key));
    }

    // Where the currency row's label and list stand.
    std::pair<std::optional<mirn::toolkit::Rect>, std::optional<mirn::toolkit::Rect>>
    currency_label_and_list() {
        std::optional<mirn::toolkit::Rect> label;
        std::optional<mirn::toolkit::Rect> list;
        for (const auto& node : page_nodes(fixture_.pane())) {
            if (node.role == mirn::toolkit::Role::Text && node.label == "Currency")
                label = node.bounds;
            if (node.id == "region.currency") list = node.bounds;
        }
        return {label, list};
    }

    RegionFormatsPane* pane_ = nullptr;
    PaneFixture fixture_;
};

TEST_F(RegionPaneTest, TheFirstSyncTellsTheHostEveryCurrentValue) {
    fixture_.settle();
    EXPECT_EQ(text("region.currency"), "USD");
    EXPECT_EQ(text("region.date_format"), "ISO (2023-03-15)");
    EXPECT_EQ(text("region.time_format"), "24-hour (14:05)");
    EXPECT_EQ(text("region.measurement"), "Metric (°C, km, kg)");
    EXPECT_EQ(text("region.number_style"), "1,234,567.89");
    EXPECT_EQ(text("region.first_day"), "Monday");
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.currency")->value, "USD");
    EXPECT_EQ(value_after(fixture_.pane(), "Amount"), "$1,234,567.89");
    // Nothing changed, so nothing was saved.
    EXPECT_FALSE(std::filesystem::exists(fixture_.home().settings_file()));
    fixture_.save_frame("region_pane");
}

TEST_F(RegionPaneTest, APickInAListIsSavedAndPreviewed) {
    fixture_.settle();
    const auto picked = fixture_.activate("region.date", "set-value", "European (15/03/2023)");
    EXPECT_EQ(picked.state, mirn::ui::host::OutcomeState::Completed) << picked.message.value_or("");
    fixture_.settle();
    EXPECT_EQ(load_locale().date_format, DateFormat::EU);
    EXPECT_EQ(value_after(fixture_.pane(), "Date"), "15/03/2023");
    EXPECT_EQ(text("region.date_format"), "European (15/03/2023)");
}

TEST_F(RegionPaneTest, ValuesLeftByOutsideSettingsWinOverTheFirstSync) {
    set_from_outside("region.currency", "chf");
    fixture_.settle();
    EXPECT_EQ(pane_->locale().currency, Currency::CHF);
    EXPECT_EQ(load_locale().currency, Currency::CHF);
    EXPECT_EQ(value_after(fixture_.pane(), "Amount"), "CHF1,234,567.89");
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.currency")->value, "CHF");
}

TEST_F(RegionPaneTest, AnOutsideSettingAfterAPickInTheListIsApplied) {
    fixture_.settle();
    fixture_.activate("region.currency", "set-value", "EUR");
    fixture_.settle();
    ASSERT_EQ(load_locale().currency, Currency::EUR);
    set_from_outside("region.currency", "GBP");
    fixture_.settle();
    EXPECT_EQ(load_locale().currency, Currency::GBP);
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.currency")->value, "GBP");
}

// Nothing was stored, so nothing of the choice stays shown: the page shows what is stored and
// says the change was not saved.
TEST_F(RegionPaneTest, AFailedSaveShowsWhatIsStoredAndSaysSo) {
    fixture_.settle();
    const FirstDayOfWeek before = pane_->locale().first_day_of_week;
    ASSERT_NE(before, FirstDayOfWeek::Sunday);
    // A folder where the document should be cannot be read, moved aside or replaced.
    std::filesystem::create_directories(fixture_.home().settings_file());
    mirn::log::CaptureForTesting log;
    set_from_outside("region.first_day", "Sunday");
    fixture_.settle();
    EXPECT_EQ(log.count("failed to persist region settings"), 1U);
    EXPECT_EQ(pane_->locale().first_day_of_week, before);
    EXPECT_NE(value_after(fixture_.pane(), "Calendar week starts"), "Sunday");
    EXPECT_NE(node_with_id(fixture_.pane(), "region.first_day")->value, "Sunday");
    EXPECT_TRUE(shows_text_beginning(fixture_.pane(),
                                     "\"First day of week\" was not saved: "));
    EXPECT_TRUE(std::filesystem::is_directory(fixture_.home().settings_file()));
}

// Another program holds the preferences: picks are shown at once and saved, in the order made,
// once the lock comes free, never waited for on the interface thread.
TEST_F(RegionPaneTest, PicksWaitForAnotherProgramsLockOffTheInterfaceThread) {
    fixture_.settle();
    HeldPreferencesLock other(fixture_.home().settings_file());
    ASSERT_TRUE(other.held());
    fixture_.activate("region.currency", "set-value", "EUR");
    fixture_.turn();
    fixture_.activate("region.currency", "set-value", "GBP");
    fixture_.turn();
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.currency")->value, "GBP");
    EXPECT_EQ(load_locale().currency, Currency::USD) << "saved on the interface thread";
    EXPECT_FALSE(fixture_.idle()) << "the pane asks for turns while its saves wait";
    other.release_after(std::chrono::milliseconds(300));
    EXPECT_TRUE(turn_until([&] { fixture_.turn(); }, [&] { return fixture_.idle(); }));
    EXPECT_EQ(load_locale().currency, Currency::GBP);
}

// Another program keeps the preferences past a save's wait: while the picks wait the page says so;
// once the first is answered "not saved", the pick made after it is withdrawn too, so nothing of
// either lands when the lock comes free, and the page shows what is stored and keeps saying why.
TEST_F(RegionPaneTest, PicksAfterAFailedSaveAreWithdrawnAndTheAnswerHolds) {
    fixture_.settle();
    mirn::settings_store::set_deferred_save_patience(std::chrono::milliseconds(300));
    HeldPreferencesLock other(fixture_.home().settings_file());
    ASSERT_TRUE(other.held());
    fixture_.activate("region.currency", "set-value", "EUR");
    fixture_.turn();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    fixture_.activate("region.date", "set-value", "US (03/15/2023)");
    fixture_.turn();
    for (const char* id : {"region.currency", "region.date"}) {
        EXPECT_EQ(node_with_id(fixture_.pane(), id)->description, std::string(panes::kWaitingNote))
            << id;
    }
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.date")->value, "US (03/15/2023)");
    EXPECT_TRUE(
        turn_until([&] { fixture_.turn(); },
                   [&] { return shows_text_beginning(fixture_.pane(), kCurrencyRefused); }));
    other.release();
    mirn::settings_store::set_deferred_save_patience(mirn::settings_store::kDeferredSavePatience);
    fixture_.settle();
    EXPECT_EQ(load_locale(), Locale{});
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.currency")->value, "USD");
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.date")->value, "ISO (2023-03-15)");
    EXPECT_TRUE(shows_text_beginning(fixture_.pane(), kCurrencyRefused));
    EXPECT_FALSE(node_with_id(fixture_.pane(), "region.date")->description.has_value());
}

// Another program on the same home changes a format while the page is open: the page shows what
// is stored, and its own next pick changes its own format alone.
TEST_F(RegionPaneTest, AnotherProgramsChangeIsShownAndKeptByTheNextPick) {
    const auto watch = mirn::settings_store::watch_document([] {});
    fixture_.settle();
    ASSERT_TRUE(change_locale([](Locale& locale) { locale.currency = Currency::GBP; }));
    EXPECT_TRUE(turn_until([&] { fixture_.turn(); },
                           [&] { return pane_->locale().currency == Currency::GBP; }));
    fixture_.settle();
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.currency")->value, "GBP");
    EXPECT_EQ(text("region.currency"), "GBP");

    fixture_.activate("region.first_day", "set-value", "Sunday");
    fixture_.settle();
    EXPECT_EQ(load_locale().currency, Currency::GBP);
    EXPECT_EQ(load_locale().first_day_of_week, FirstDayOfWeek::Sunday);
}

// The document is a link into a dotfiles folder: another program's save replaces the file there,
// and the page shows it all the same.
TEST_F(RegionPaneTest, AnotherProgramsChangeOfALinkedDocumentIsShown) {
    // As the application runs it, so that only the link stands between the page and the save.
    const auto watch = mirn::settings_store::watch_document([] {});
    const std::filesystem::path target = link_settings_into_dotfiles(fixture_.home());
    fixture_.rebuild_pane();
    fixture_.settle();
    ASSERT_EQ(pane_->locale().currency, Currency::USD);
    save_linked_locale_as_another_program(
        target, [](Locale& locale) { locale.currency = Currency::GBP; });
    ASSERT_TRUE(std::filesystem::is_symlink(fixture_.home().settings_file()));
    fixture_.settle();
    EXPECT_EQ(pane_->locale().currency, Currency::GBP);
    EXPECT_EQ(node_with_id(fixture_.pane(), "region.currency")->value, "GBP");
}

TEST_F(RegionPaneTest, APressOnThePageNamesThePaneToTheHostOnce) {
    fixture_.settle();
    EXPECT_FALSE(fixture_.pane().action_context());
    const auto list = node_with_id(fixture_.pane(), "region.currency");
    ASSERT_TRUE(list);
    mirn::toolkit::PointerPressed press;
    press.position = {(list->bounds.x0 + list->bounds.x1) / 2,
                      (list->bounds.y0 + list->bounds.y1) / 2};
    fixture_.driver().handle_event(press, 1.0, mirn::ui::loop::Clock::now());
    const auto context = fixture_.pane().action_context();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->resource_id, "settings.preference:region");
    EXPECT_EQ(context->title, "Region & formats");
    EXPECT_EQ(context->summary, "Change region preferences");
    EXPECT_FALSE(fixture_.pane().action_context());
}

// The row form follows the width the pane was given.
class NarrowRegionPaneTest : public RegionPaneTest {
  protected:
    NarrowRegionPaneTest() : RegionPaneTest({348, 800}) {}
};

TEST_F(NarrowRegionPaneTest, BelowTheNarrowWidthLabelsStandAboveTheirLists) {
    fixture_.settle();
    ASSERT_EQ(fixture_.pane().get_rect().width(), 300.0);
    EXPECT_TRUE(pane_->narrow());
    const auto [label, list] = currency_label_and_list();
    ASSERT_TRUE(label && list);
    EXPECT_GE(list->y0, label->y1);
    fixture_.save_frame("region_pane_narrow");
}

TEST_F(RegionPaneTest, FromTheNarrowWidthOnLabelAndListShareARow) {
    fixture_.settle();
    EXPECT_FALSE(pane_->narrow());
    const auto [label, list] = currency_label_and_list();
    ASSERT_TRUE(label && list);
    EXPECT_LT(list->y0, label->y1);
    EXPECT_GT(list->x0, label->x1);
}

}  // namespace
}  // namespace settings::testing
