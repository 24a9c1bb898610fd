#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "account_probe/account_check.hpp"  // before any settings::accounts name
#include "account_probe/account_prober.hpp"
#include "accounts/account_files.hpp"
#include "actions/resource.hpp"
#include "app_test_support.hpp"
#include "commands/served_commands.hpp"
#include "preferences/preferences.hpp"
#include "resources/spec_builders.hpp"
#include "settings_store/document_watch.hpp"
#include "shell/sidebar_row.hpp"
#include "support/private_home.hpp"

namespace settings {
namespace {

using testing::HeadlessApp;
using testing::texts_of;
using testing::walk;

nlohmann::json snapshot_of(const SettingsApp& app) {
    return nlohmann::json::parse(app.state_snapshot().value());
}

std::vector<std::string> all_section_ids() {
    std::vector<std::string> ids;
    for (Section section : kSidebarOrder) ids.emplace_back(section_id(section));
    return ids;
}

std::vector<std::string> heading_texts(const mirn::toolkit::Widget& root) {
    std::vector<std::string> headings;
    for (const auto* text : texts_of(root)) {
        if (text->size() == 12.0 && !text->wraps() && text->text() != "SETTINGS") {
            headings.push_back(text->text());
        }
    }
    return headings;
}

bool shows_text(const mirn::toolkit::Widget& root, std::string_view wanted) {
    const auto texts = texts_of(root);
    return std::any_of(texts.begin(), texts.end(),
                       [&](const auto* t) { return t->text() == wanted; });
}

// The title of the content's section header: the 24-point text after "SETTINGS".
std::string header_title(const mirn::toolkit::Widget& root) {
    for (const auto* text : texts_of(root)) {
        if (text->size() == 24.0) return text->text();
    }
    return {};
}

// The settings watcher wakes each window while it lives and keeps nothing of it after: a
// process that makes windows one after another holds the wakers of the live ones only.
TEST(SettingsApp, AWindowLetsGoOfTheSettingsWatcherWhenItEnds) {
    const std::size_t before = mirn::settings_store::document_wakers();
    {
        HeadlessApp first;
        HeadlessApp second;
        EXPECT_EQ(mirn::settings_store::document_wakers(), before + 2);
    }
    EXPECT_EQ(mirn::settings_store::document_wakers(), before);
}

// A page that seeds its controls at each visit leaves nothing behind in the control document:
// what it wrote is gathered into a change at the end of the turn, and the pending operations do
// not pile up visit after visit (Keyboard Shortcuts seeded 21 per visit, kept for good).
TEST(SettingsApp, VisitsToASectionKeepNoOperationsInTheControlDocument) {
    HeadlessApp h;
    h.frame();
    for (const Section section : {Section::KeyboardShortcuts, Section::Notifications,
                                  Section::Appearance, Section::ExternalAccounts}) {
        for (int visit = 0; visit < 20; ++visit) {
            h.app().section_requests().publish(static_cast<std::uint8_t>(section));
            h.frame();
            h.app().section_requests().publish(static_cast<std::uint8_t>(Section::About));
            h.frame();
        }
        EXPECT_EQ(snapshot_of(h.app())["original_pending_ops"], 0) << section_id(section);
    }
}

// Once a page has settled, a turn with nothing new lays nothing out: the sidebar's rows and the
// page's switches, sliders, lists and shortcut fields asked for a pass at every turn, so each
// answer to a script polling the window laid out the whole page again, a cost that grew with
// its rows (256 networks and 256 profiles kept the window busy at every turn).
TEST(SettingsApp, ASettledPageIsNotLaidOutAgainAtEveryTurn) {
    HeadlessApp h;
    h.frame();
    for (const Section section : {Section::Network, Section::Appearance, Section::Accessibility,
                                  Section::KeyboardShortcuts, Section::Sound}) {
        h.app().section_requests().publish(static_cast<std::uint8_t>(section));
        // A page whose reading lands later is laid out again then; a quiet stretch of turns
        // must come within the watch.
        int quiet = 0;
        for (int turn = 0; turn < 200 && quiet < 5; ++turn) {
            const auto before = h.driver().layouts();
            h.frame();
            quiet = h.driver().layouts() == before ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(quiet, 5) << section_id(section);
    }
}

TEST(SettingsApp, BeforeTheFirstLayoutItAnswersAsAWidgetWithoutChildren) {
    testing::ScratchConfig config;
    SettingsApp app(config.root() / "accounts");
    int children = 0;
    app.children([&](const mirn::toolkit::Widget&) {
        ++children;
        return mirn::toolkit::Walk::Continue;
    });
    EXPECT_EQ(children, 0);
    EXPECT_FALSE(app.is_narrow());
    EXPECT_FALSE(app.needs_idle_sync());
    EXPECT_FALSE(app.needs_animation_frame());
    EXPECT_FALSE(app.layout_needs_measure());
    EXPECT_EQ(app.selected(), Section::Network);
    EXPECT_EQ(app.section_requests().get(), kNoSection);

    const auto snapshot = snapshot_of(app);
    EXPECT_FALSE(snapshot["ready"]);
    EXPECT_TRUE(snapshot["search_rect"].is_null());
    EXPECT_TRUE(snapshot["rendered_category_ids"].empty());
    EXPECT_FALSE(snapshot["sidebar_open"]);
    EXPECT_EQ(snapshot["selected_category"], "network");
    EXPECT_EQ(snapshot["app"], "io.mirn.settings");

    // All 17 served names, with or without a pane.
    const auto handlers = app.resource_operation_handlers();
    EXPECT_EQ(handlers.size(), kServedOperationNames.size());
    for (std::string_view name : kServedOperationNames)
        EXPECT_TRUE(handlers.contains(name)) << name;
}

TEST(SettingsApp, TheFirstFrameShowsTheSidebarInFiveGroupsAndTheSelectedSection) {
    HeadlessApp h;
    h.frame();
    const auto snapshot = snapshot_of(h.app());
    EXPECT_TRUE(snapshot["ready"]);
    EXPECT_EQ(snapshot["rendered_result_count"], 22);
    EXPECT_EQ(snapshot["rendered_category_ids"].get<std::vector<std::string>>(), all_section_ids());
    EXPECT_EQ(snapshot["root_rect"], nlohmann::json::array({0.0, 0.0, 1280.0, 800.0}));
    EXPECT_FALSE(snapshot["narrow"]);
    EXPECT_TRUE(snapshot["sidebar_open"]);
    EXPECT_EQ(heading_texts(h.app()),
              (std::vector<std::string>{"CONNECTIVITY", "DEVICES", "SYSTEM",
                                        "ACCOUNTS & PERMISSIONS", "MAINTENANCE"}));
    EXPECT_EQ(header_title(h.app()), "Network");

    // The rows stack down the navigation column, each at least 40 high.
    std::vector<mirn::toolkit::Rect> rows;
    walk(h.app(), [&](const mirn::toolkit::Widget& w) {
        if (w.widget_name() == SidebarRow::kWidgetName) rows.push_back(w.get_rect());
    });
    ASSERT_EQ(rows.size(), 22U);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_GE(rows[i].height(), SidebarRow::kMinHeight) << i;
        EXPECT_LE(rows[i].x1, SettingsApp::kNavWidth) << i;
        if (i > 0) {
            EXPECT_GT(rows[i].y0, rows[i - 1].y0) << i;
        }
    }
}

TEST(SettingsApp, SearchTextRebuildsOnlyTheNavigation) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> ids;
        std::string hint;  // empty: no hint expected
        std::string heading;
    };
    const Case cases[] = {
        {"blue", "blue", {"bluetooth", "displays"}, "", "RESULTS"},
        {"surrounding spaces", "  Printers ", {"printers"}, "", "RESULTS"},
        {"no match", "  zzqx  ", {}, "No settings match \u201Czzqx\u201D", "RESULTS"},
        {"only spaces", "   ", all_section_ids(), "", "CONNECTIVITY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessApp h;
        h.frame();
        const mirn::toolkit::Widget* content_before = h.app().shell()->content();
        h.app().search_cell().publish(c.text);
        // Before the sync only the cell knows the new text.
        auto snapshot = snapshot_of(h.app());
        EXPECT_EQ(snapshot["local_search_text"], c.text);
        EXPECT_EQ(snapshot["synchronized_search_query"], "");

        h.frame();
        snapshot = snapshot_of(h.app());
        EXPECT_EQ(snapshot["synchronized_search_query"], c.text);
        EXPECT_EQ(snapshot["rendered_category_ids"].get<std::vector<std::string>>(), c.ids);
        EXPECT_EQ(heading_texts(h.app()).front(), c.heading);
        if (!c.hint.empty()) {
            EXPECT_TRUE(shows_text(h.app(), c.hint));
        }
        EXPECT_EQ(h.app().shell()->content(), content_before);
        EXPECT_EQ(h.app().selected(), Section::Network);
    }
}

// A pasted page as the search text is searched once when it arrives: the frames, layouts and
// section switches after it work from what that search found, and the hint echoes it shortened.
TEST(HostileInput, ALongSearchTextIsSearchedOncePerChange) {
    HeadlessApp h;
    h.frame();
    const std::uint64_t before = h.app().search_scans();
    const std::string page(300'000, 'q');
    h.app().search_cell().publish(page);
    h.frame();
    EXPECT_EQ(h.app().search_scans(), before + 1);
    EXPECT_TRUE(shows_text(h.app(), "No settings match \u201C" + std::string(63, 'q') + "\u2026\u201D"));

    for (const Section section : {Section::Sound, Section::Displays, Section::Network}) {
        h.app().section_requests().publish(static_cast<std::uint8_t>(section));
        h.frame();
        h.resize({1279, 800});
        h.frame();
        h.resize({1280, 800});
        h.frame();
        EXPECT_EQ(h.app().selected(), section);
    }
    h.app().search_cell().publish(page);  // the same text again changes nothing
    h.frame();
    EXPECT_EQ(h.app().search_scans(), before + 1);
    EXPECT_EQ(snapshot_of(h.app())["rendered_category_ids"], nlohmann::json::array());

    h.app().search_cell().publish(page + " wifi");
    h.frame();
    EXPECT_EQ(h.app().search_scans(), before + 2);
    EXPECT_EQ(snapshot_of(h.app())["rendered_category_ids"],
              nlohmann::json::array({"network"}));
}

TEST(SettingsApp, TypingIntoTheSearchFieldFiltersTheSidebar) {
    HeadlessApp h;
    h.frame();
    const auto before = snapshot_of(h.app());
    ASSERT_TRUE(before["search_rect"].is_array());
    const auto rect = before["search_rect"];
    const mirn::toolkit::Point inside{(rect[0].get<double>() + rect[2].get<double>()) / 2,
                                      (rect[1].get<double>() + rect[3].get<double>()) / 2};
    h.driver().handle_event(
        mirn::toolkit::PointerPressed{inside, mirn::toolkit::PointerButton::Primary, 1, {}}, 1.0);
    h.driver().handle_event(
        mirn::toolkit::PointerReleased{inside, mirn::toolkit::PointerButton::Primary, {}}, 1.0);
    h.driver().handle_event(mirn::toolkit::TextEntered{"blue"}, 1.0);
    h.frame();

    const auto after = snapshot_of(h.app());
    EXPECT_EQ(after["search_focused"], true);
    EXPECT_EQ(after["search_widget_text"], "blue");
    EXPECT_EQ(after["search_caret_byte"], 4);
    EXPECT_EQ(after["local_search_text"], "blue");
    EXPECT_EQ(after["synchronized_search_query"], "blue");
    EXPECT_EQ(after["rendered_category_ids"].get<std::vector<std::string>>(),
              (std::vector<std::string>{"bluetooth", "displays"}));
}

TEST(SettingsApp, ARowRequestSelectsItsSectionAtTheNextSync) {
    HeadlessApp h;
    h.frame();
    h.frame();  // the new shell's own change is taken by the second turn
    // This test takes the rebuild's mark itself, which the loop reads to let go of the widgets
    // a rebuild removed: nothing of the rebuilt sidebar may hold the keyboard meanwhile.
    h.driver().interaction().focus().clear();
    EXPECT_FALSE(h.app().take_structure_dirty());

    // The same section: the request is reset and nothing else changes.
    const mirn::toolkit::Widget* content_before = h.app().shell()->content();
    h.app().section_requests().publish(static_cast<std::uint8_t>(Section::Network));
    h.frame();
    EXPECT_EQ(h.app().section_requests().get(), kNoSection);
    EXPECT_EQ(h.app().shell()->content(), content_before);

    h.app().section_requests().publish(static_cast<std::uint8_t>(Section::Power));
    h.driver().sync(mirn::ui::loop::Clock::now());
    EXPECT_EQ(h.app().selected(), Section::Power);
    EXPECT_EQ(h.app().section_requests().get(), kNoSection);
    EXPECT_TRUE(h.app().take_structure_dirty());
    EXPECT_FALSE(h.app().take_structure_dirty());
    h.frame();
    EXPECT_EQ(header_title(h.app()), "Power");
    EXPECT_EQ(snapshot_of(h.app())["selected_category"], "power");

    // Out-of-range requests are dropped.
    h.app().section_requests().publish(22);
    h.frame();
    EXPECT_EQ(h.app().selected(), Section::Power);
    EXPECT_EQ(h.app().section_requests().get(), kNoSection);
}

std::string keyboard_holder(const mirn::toolkit::Widget& root) {
    std::string holder;
    walk(root, [&](const mirn::toolkit::Widget& w) {
        if (w.is_focused() && w.id()) holder = std::string(*w.id());
    });
    return holder;
}

// A section opened from outside moves the sidebar's keyboard to its row, so that Return there
// opens the section shown, not the one the keyboard was left on.
TEST(SettingsApp, ASectionOpenedFromOutsideTakesTheSidebarsKeyboardToItsRow) {
    HeadlessApp h;
    h.frame();
    h.frame();
    ASSERT_EQ(keyboard_holder(h.app()), "Network");

    const auto resource = h.app().resource_by_id("settings.section:power");
    ASSERT_TRUE(resource);
    const mirn::actions::ActionSpec* open = resource->find_action("open");
    ASSERT_NE(open, nullptr);
    const auto encoded = open->build_json(std::string_view("{}"));
    ASSERT_TRUE(encoded);
    const auto outcome = h.app().start_resource_operation_with_document(
        {}, open->kind(), encoded->operation, encoded->payload, {});
    EXPECT_EQ(outcome.state, mirn::toolkit::StartOutcome::State::Completed);
    h.frame();
    h.frame();
    EXPECT_EQ(h.app().selected(), Section::Power);
    EXPECT_EQ(keyboard_holder(h.app()), "Power");
}

TEST(SettingsApp, ClickingARowSelectsItsSection) {
    HeadlessApp h;
    h.frame();
    mirn::toolkit::Rect sound;
    walk(h.app(), [&](const mirn::toolkit::Widget& w) {
        if (w.id() == std::optional<std::string_view>("Sound")) sound = w.get_rect();
    });
    const mirn::toolkit::Point middle{(sound.x0 + sound.x1) / 2, (sound.y0 + sound.y1) / 2};
    h.driver().handle_event(mirn::toolkit::PointerMoved{middle, {}}, 1.0);
    h.driver().handle_event(
        mirn::toolkit::PointerPressed{middle, mirn::toolkit::PointerButton::Primary, 1, {}}, 1.0);
    h.driver().handle_event(
        mirn::toolkit::PointerReleased{middle, mirn::toolkit::PointerButton::Primary, {}}, 1.0);
    h.frame();
    EXPECT_EQ(h.app().selected(), Section::Sound);
    EXPECT_EQ(header_title(h.app()), "Sound");
}

TEST(SettingsApp, InvokingTheOpenActionOfASectionSelectsIt) {
    HeadlessApp h;
    h.frame();
    const auto resource = h.app().resource_by_id("settings.section:displays");
    ASSERT_TRUE(resource);
    const mirn::actions::ActionSpec* open = resource->find_action("open");
    ASSERT_NE(open, nullptr);
    const auto encoded = open->build_json(std::string_view("{}"));
    ASSERT_TRUE(encoded);

    const auto outcome = h.app().start_resource_operation_with_document(
        {}, open->kind(), encoded->operation, encoded->payload, {});
    EXPECT_EQ(outcome.state, mirn::toolkit::StartOutcome::State::Completed);
    EXPECT_EQ(h.app().selected(), Section::Displays);
    h.frame();
    EXPECT_EQ(header_title(h.app()), "Displays");
    EXPECT_EQ(snapshot_of(h.app())["selected_category"], "displays");
}

TEST(SettingsApp, OpenPaneAnswersByKindAndSectionId) {
    using Kind = mirn::actions::OperationKind;
    using State = mirn::toolkit::InvokeOutcome::State;
    struct Case {
        const char* name;
        Kind kind;
        std::string payload;
        State state;
        std::string message;
        Section selected;
    };
    const Case cases[] = {
        {"about", Kind::Navigation, R"("about")", State::Handled, "", Section::About},
        {"apps and files", Kind::Navigation, R"("default-apps")", State::Handled, "",
         Section::DefaultApps},
        {"effect kind", Kind::Effect, R"("about")", State::NotHandled, "", Section::Network},
        {"unknown id", Kind::Navigation, R"("wallpaper")", State::Failed,
         "Settings pane is no longer available", Section::Network},
        {"id in capitals", Kind::Navigation, R"("About")", State::Failed,
         "Settings pane is no longer available", Section::Network},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessApp h;
        h.frame();
        const auto outcome =
            h.app().invoke_resource_operation(c.kind, "settings.open-pane", c.payload, {});
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(h.app().selected(), c.selected);
    }
    HeadlessApp h;
    const auto bad =
        h.app().invoke_resource_operation(Kind::Navigation, "settings.open-pane", "about", {});
    EXPECT_EQ(bad.state, State::Failed);
    EXPECT_FALSE(bad.message.empty());
}

TEST(SettingsApp, TheLayoutIsNarrowBelowTheBreakpoint) {
    struct Case {
        double width;
        bool narrow;
    };
    for (const Case c : {Case{700, true}, Case{719, true}, Case{720, false}, Case{1280, false}}) {
        SCOPED_TRACE(c.width);
        HeadlessApp h({c.width, 800});
        h.frame();
        EXPECT_EQ(h.app().is_narrow(), c.narrow);
        const auto snapshot = snapshot_of(h.app());
        EXPECT_EQ(snapshot["narrow"], c.narrow);
        EXPECT_TRUE(snapshot["sidebar_open"]);
    }
    // Narrow: choosing a section hides the navigation.
    HeadlessApp h({700, 800});
    h.frame();
    h.app().section_requests().publish(static_cast<std::uint8_t>(Section::About));
    h.frame();
    EXPECT_FALSE(snapshot_of(h.app())["sidebar_open"]);
    EXPECT_EQ(header_title(h.app()), "About");
}

TEST(SettingsApp, TheShellIsRebuiltOnlyWhenTheScaleChanges) {
    HeadlessApp h;
    h.frame();
    const mirn::ui::widget::AppShell* first = h.app().shell();
    h.driver().invalidate();
    h.frame();
    EXPECT_EQ(h.app().shell(), first);
    h.driver().sync(mirn::ui::loop::Clock::now());
    h.driver().layout({1280, 800}, 2.0);
    EXPECT_NE(h.app().shell(), first);
    EXPECT_EQ(h.app().scale(), 2.0);
    EXPECT_EQ(h.app().shell()->nav_width(), SettingsApp::kNavWidth);
    EXPECT_EQ(h.app().shell()->breakpoint(), SettingsApp::kNarrowBreakpoint);
}

TEST(SettingsApp, ContentWidthFollowsTheSection) {
    struct Case {
        Section section;
        double max_width;  // 0: fills the content area
    };
    for (const Case c : {Case{Section::ExternalAccounts, 1040}, Case{Section::RegionFormats, 720},
                         Case{Section::Network, 0}}) {
        SCOPED_TRACE(section_id(c.section));
        HeadlessApp h({1800, 900});
        h.app().select_section(c.section);
        h.frame();
        double widest = 0;
        walk(*h.app().shell()->content(), [&](const mirn::toolkit::Widget& w) {
            if (w.widget_name() == "Column") widest = std::max(widest, w.get_rect().width());
        });
        const double area = h.app().shell()->content_area().width();
        EXPECT_DOUBLE_EQ(widest, c.max_width > 0 ? c.max_width : area);
    }
}

TEST(SettingsApp, TheAccountListIsLoadedAtStartAndReloadedWhileExternalAccountsIsShown) {
    testing::ScratchConfig config;
    const std::filesystem::path dir = config.root() / "accounts";
    auto store_with = [&](std::vector<std::string> ids) {
        ::mirn::account_store::AccountStore store;
        for (const auto& id : ids) {
            store.upsert(accounts::new_account(::mirn::account_store::AccountId(id),
                                               ::mirn::account_store::AccountTypeId("email")));
        }
        ASSERT_TRUE(accounts::save_account_store(dir, store));
    };
    store_with({"a1"});
    SettingsApp app(dir);
    ASSERT_EQ(app.accounts().size(), 1U);
    EXPECT_EQ(app.accounts()[0].id.as_str(), "a1");
    EXPECT_TRUE(app.prober());

    // Changes to the store are seen when the shell reports a change under External Accounts.
    mirn::ui::loop::Driver driver(std::make_unique<SettingsApp>(dir),
                                  mirn::ui::theme::Theme::dark());
    auto& root = static_cast<SettingsApp&>(driver.root());
    driver.layout({1280, 800}, 1.0);
    store_with({"a1", "a2"});
    driver.layout({1280, 800}, 1.0);
    EXPECT_EQ(root.accounts().size(), 1U);
    root.select_section(Section::ExternalAccounts);
    EXPECT_TRUE(root.take_structure_dirty());
    EXPECT_EQ(root.accounts().size(), 2U);

    // A store that cannot be read gives an empty list.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "accounts.json");
    EXPECT_TRUE(SettingsApp(dir).accounts().empty());
}

// A large store is never parsed between two frames: the window lists it once the pool has read
// it, and after a change it lists the last reading until the new one has landed.
TEST(SettingsApp, ALargeAccountStoreIsReadOffTheWindowsThread) {
    testing::ScratchConfig config;
    const std::filesystem::path dir = config.root() / "accounts";
    auto store_of = [&](int count) {
        ::mirn::account_store::AccountStore store;
        for (int i = 0; i < count; ++i) {
            auto account = accounts::new_account(
                ::mirn::account_store::AccountId("a" + std::to_string(i)),
                ::mirn::account_store::AccountTypeId("email"));
            account.display_name = std::string(400, 'n');
            store.upsert(std::move(account));
        }
        ASSERT_TRUE(accounts::save_account_store(dir, store));
        ASSERT_GT(std::filesystem::file_size(dir / "accounts.json"), 512U * 1024U);
    };
    const auto listed_becomes = [](const SettingsApp& app, std::size_t count) {
        for (int i = 0; i < 500 && app.accounts().size() != count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return app.accounts().size() == count;
    };
    store_of(2000);
    SettingsApp app(dir);
    EXPECT_TRUE(listed_becomes(app, 2000));

    store_of(2001);
    app.reload_account_list();
    // The reload only started the reading: what the window lists is the last reading whole until
    // the new one has landed (which, on a machine busier than its cores, may be before this
    // thread runs again), never a list emptied or cut short while the pool reads.
    const std::size_t listed = app.accounts().size();
    EXPECT_TRUE(listed == 2000U || listed == 2001U) << listed;
    EXPECT_TRUE(listed_becomes(app, 2001));
}

TEST(SettingsApp, RendersTheWindowWithSidebarSearchAndContent) {
    const std::filesystem::path artifacts =
        std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    const auto theme = mirn::ui::theme::Theme::dark();
    struct Case {
        const char* name;
        mirn::toolkit::Size size;
        Section section;
    };
    for (const Case& c :
         {Case{"settings-1280x800", {1280, 800}, Section::Network},
          Case{"settings-narrow-700x800", {700, 800}, Section::Network},
          Case{"settings-accounts-1600x900", {1600, 900}, Section::ExternalAccounts}}) {
        SCOPED_TRACE(c.name);
        HeadlessApp h(c.size);
        h.app().select_section(c.section);
        h.frame();
        ASSERT_TRUE(h.surface().write_png(artifacts / (std::string(c.name) + ".png")));
        // The navigation column is painted in the sidebar colour, the content in the background.
        const auto argb = [](mirn::ui::draw::Color color) {
            const auto channel = [](float v) {
                return static_cast<std::uint32_t>(v * 255.0F + 0.5F);
            };
            return 0xFF000000U | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
        };
        EXPECT_EQ(h.surface().pixel(2, static_cast<int>(c.size.height) - 2),
                  argb(theme.colors.sidebar));
        if (!h.app().is_narrow()) {
            EXPECT_EQ(h.surface().pixel(static_cast<int>(c.size.width) - 2,
                                        static_cast<int>(c.size.height) - 2),
                      argb(theme.colors.background));
        }
    }
}

// The theme chosen on Appearance is the whole window's, on every page and at the next start:
// the sidebar and the page background follow it, not only the Appearance page's cards.
TEST(SettingsApp, TheWholeWindowFollowsTheChosenThemeOnEveryPageAndAtStart) {
    testing::PrivateHome home;
    ASSERT_TRUE(change_preferences([](Preferences& prefs) { prefs.appearance.theme = "Light"; }));
    const std::filesystem::path artifacts =
        std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    mirn::ui::loop::Driver driver(std::make_unique<SettingsApp>(home.root() / "accounts"),
                                  mirn::ui::theme::Theme::dark());
    mirn::ui::draw::ImageSurface surface(1280, 800);
    auto& app = static_cast<SettingsApp&>(driver.root());
    const auto frame = [&](const std::string& name) {
        for (int turn = 0; turn < 3; ++turn) {
            const auto now = mirn::ui::loop::Clock::now();
            driver.sync(now);
            driver.layout({1280, 800}, 1.0);
            driver.draw(surface, now);
        }
        EXPECT_TRUE(surface.write_png(artifacts / ("settings-theme-" + name + ".png")));
    };
    const auto argb = [](mirn::ui::draw::Color color) {
        const auto channel = [](float v) { return static_cast<std::uint32_t>(v * 255.0F + 0.5F); };
        return 0xFF000000U | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
    };
    // The sidebar's and the page background's colours are the theme's.
    const auto painted_with = [&](const mirn::ui::theme::Theme& theme) {
        EXPECT_EQ(driver.theme().name, theme.name);
        EXPECT_EQ(surface.pixel(2, 798), argb(theme.colors.sidebar));
        EXPECT_EQ(surface.pixel(1278, 798), argb(theme.colors.background));
    };
    const mirn::ui::theme::Theme light = mirn::ui::theme::Theme::light();
    const mirn::ui::theme::Theme dark = mirn::ui::theme::Theme::dark();

    // At start, on pages that have nothing to do with appearance (and ask no service: the
    // device backend may have been chosen by an earlier test of this program).
    app.select_section(Section::KeyboardShortcuts);
    frame("light-shortcuts");
    painted_with(light);
    app.select_section(Section::DefaultApps);
    frame("light-apps");
    painted_with(light);

    // Chosen on Appearance: the whole window at once, and every page after it.
    app.select_section(Section::Appearance);
    frame("light-appearance");
    painted_with(light);
    ASSERT_TRUE(driver.activate("appearance.theme", "set-value", "Dark"));
    frame("dark-appearance");
    painted_with(dark);
    app.select_section(Section::KeyboardShortcuts);
    frame("dark-shortcuts");
    painted_with(dark);
    EXPECT_EQ(load_preferences().appearance.theme, "Dark");

    app.select_section(Section::Appearance);
    frame("appearance-back");
    ASSERT_TRUE(driver.activate("appearance.theme", "set-value", "Light"));
    frame("light-appearance-again");
    painted_with(light);
    app.select_section(Section::DefaultApps);
    frame("light-apps-again");
    painted_with(light);
}

}  // namespace
}  // namespace settings
