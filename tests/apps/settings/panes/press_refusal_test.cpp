// How a page words a refused press of a control bound to an action: a button's answer is what
// was said of that press, under the button; a setting's names it by its label, in the one form
// every page uses for a setting that was not saved. A refusal the person never saw goes with
// them to the next page of its kind.

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_binding.hpp"
#include "actions/resource.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/press_record.hpp"
#include "support/page_nodes.hpp"
#include "support/pane_fixture.hpp"
#include "toolkit/seen_frames.hpp"
#include "view_builders/view_builders.hpp"
#include "ui/controls/button.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/host/vocabulary.hpp"
#include "ui/widget/column.hpp"

namespace settings::testing {
namespace {

mirn::actions::Resource with_action(mirn::actions::Resource resource, std::string action,
                                    std::vector<mirn::actions::ActionParam> params) {
    return std::move(resource).with_action(mirn::actions::ActionSpec(
        action, action, "", std::move(params), mirn::actions::OperationKind::Effect,
        std::nullopt,
        std::make_shared<const mirn::actions::ActionHandler>([](const mirn::actions::ActionArgs&) {
            return std::expected<mirn::actions::EncodedAction, mirn::actions::ActionError>(
                mirn::actions::EncodedAction{});
        })));
}

// A page of a button bound to "add" and a switch bound to "set-sync" of one section.
class BoundPane final : public panes::Pane {
  public:
    std::string_view type_name() const override { return "settings::testing::BoundPane"; }
    std::string_view widget_name() const override { return "BoundPane"; }

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {}
    // The server check's refusal is the pane's own, said in its view.
    bool say_refusal_in_place(std::string_view, std::string_view action,
                              const std::string& refusal) override {
        if (action != "check") return false;
        check_refused_ = refusal;
        state_changed();
        return true;
    }
    mirn::toolkit::WidgetBox view() const override {
        mirn::actions::Resource section("settings.section:accounts", "section", "Accounts");
        section = with_action(std::move(section), "add", {});
        section = with_action(std::move(section), "check", {});
        section = with_action(std::move(section), "set-sync",
                              {mirn::actions::ActionParam::boolean("value", "On")});
        auto page = std::make_unique<mirn::ui::widget::Column>();
        auto add = std::make_unique<mirn::ui::controls::Button>("accounts.add", "Add Anthropic");
        add->on_action(*mirn::actions::ActionBinding<mirn::actions::Unit>::unit_for(section, "add"));
        page->push(std::move(add));
        auto check =
            std::make_unique<mirn::ui::controls::Button>("accounts.check", "Check server");
        check->on_action(
            *mirn::actions::ActionBinding<mirn::actions::Unit>::unit_for(section, "check"));
        page->push(std::move(check));
        auto sync = std::make_unique<mirn::ui::controls::Toggle>("Sync calendars");
        sync->on_action(*mirn::actions::ActionBinding<bool>::for_spec(
            section, "set-sync",
            std::make_shared<const std::function<mirn::actions::ActionArgs(const bool&)>>(
                [](const bool& on) { return mirn::actions::ActionArgs().with("value", on); })));
        page->push(std::move(sync));
        if (!check_refused_.empty()) page->push(hint_text(check_refused_));
        return page;
    }

    std::string check_refused_;
};

// The page open in a fixture of its own.
struct BoundPage {
    BoundPage() { fixture.settle(); }
    BoundPane* pane = nullptr;
    PaneFixture fixture{[this](const PaneInputs&) {
                            auto made = std::make_unique<BoundPane>();
                            pane = made.get();
                            return made;
                        },
                        Section::ExternalAccounts};
};

TEST(PressRefusal, AButtonSaysWhatWasSaidOfItsPressAndASettingIsNamedByItsLabel) {
    struct Case {
        const char* action;
        const char* refusal;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"add", "this provider is already configured; edit it instead",
         "this provider is already configured; edit it instead"},
        {"set-sync", "another program is changing the settings; try again in a moment",
         "\"Sync calendars\" was not saved: another program is changing the settings; try again "
         "in a moment."},
    };
    BoundPage page;
    BoundPane* pane = page.pane;
    PaneFixture& fixture = page.fixture;
    for (const Case& c : cases) {
        pane->control_answered("settings.section:accounts", c.action, mirn::actions::kNoPress,
                               std::string(c.refusal));
        fixture.settle();
        const std::vector<std::string> texts = page_texts(fixture.pane());
        EXPECT_NE(std::ranges::find(texts, c.said), texts.end()) << ::testing::PrintToString(texts);
        for (const std::string& text : texts) EXPECT_EQ(text.find("was not changed"), text.npos);
    }
}

// A change dropped behind a refusal adds nothing under the refusal the page shows: the base's,
// or the pane's own by the same control. Where the page shows none (the refusal was said on a
// page the person has left since), or the pane said it by another control, the dropped change
// is said by its own control: nothing else there says it did not land.
TEST(PressRefusal, AChangeDroppedBehindARefusalIsSaidWhereNothingByItSaysIt) {
    struct Case {
        const char* first;  // the refused press before it; none: on a page left since
        const char* dropped;
        const char* said;  // the dropped change as said; none: not said
    };
    const std::string sync_dropped = "\"Sync calendars\" was not saved: " +
                                     std::string(mirn::ui::host::kWithdrawnBehindRefusal) + ".";
    const std::vector<Case> cases = {
        {"check", "check", nullptr},
        {"add", "set-sync", nullptr},
        {"check", "set-sync", sync_dropped.c_str()},
        {nullptr, "set-sync", sync_dropped.c_str()},
    };
    const auto press_of = [](std::string_view action) {
        const std::string control = action == "set-sync" ? "accounts.sync" : "accounts." +
                                                                                 std::string(action);
        return panes::record_press("settings.section:accounts", action,
                                   {control, {}, 0.0, "settings::testing::BoundPane"});
    };
    for (const Case& c : cases) {
        BoundPage page;
        if (c.first != nullptr) {
            page.pane->control_answered("settings.section:accounts", c.first, press_of(c.first),
                                        std::string("no credential"));
        }
        page.pane->control_answered("settings.section:accounts", c.dropped, press_of(c.dropped),
                                    std::string(mirn::ui::host::kWithdrawnBehindRefusal));
        page.fixture.settle();
        const std::vector<std::string> texts = page_texts(page.fixture.pane());
        const std::string shown = std::string(c.first ? c.first : "none") + ", " + c.dropped +
                                  ": " + ::testing::PrintToString(texts);
        if (c.first != nullptr) {
            EXPECT_NE(std::ranges::find(texts, "no credential"), texts.end()) << shown;
        }
        const auto said = std::ranges::count_if(texts, [](const std::string& text) {
            return text.find("not carried out") != text.npos;
        });
        EXPECT_EQ(said, c.said != nullptr ? 1 : 0) << shown;
        if (c.said != nullptr) {
            EXPECT_NE(std::ranges::find(texts, c.said), texts.end()) << shown;
        }
    }
}

// The leaving input as the window loop notes it, for the one leave.
void leave_with_input(panes::Pane& pane, std::optional<std::uint64_t> shown) {
    mirn::toolkit::seen_frames::set_at_input(shown);
    pane.leave();
    mirn::toolkit::seen_frames::set_at_input(std::nullopt);
}

// A refusal drawn in a frame that had not reached the screen when the person made the input that
// leaves its page was never seen: the page opened again of its kind says it, once. One the person
// could have seen goes with its page.
TEST(PressRefusal, OnlyARefusalThePersonCouldNotHaveSeenWaitsForThePageOfItsKind) {
    enum class Drawn { Never, Once, AgainLater };
    struct Case {
        const char* name;
        Drawn drawn;
        // The last frame on the screen when the leaving input was made, from the frame that
        // first drew the answer; none: the loop knows no input (a script, a headless driver).
        std::optional<int> shown;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"never drawn", Drawn::Never, std::nullopt, true},
        {"made before its frame was presented", Drawn::Once, -1, true},
        {"made before its frame, drawn again since", Drawn::AgainLater, -1, true},
        {"made with its frame on the screen", Drawn::Once, 0, false},
        {"made after a later frame too", Drawn::AgainLater, 1, false},
        {"seen in its first frame, drawn again since", Drawn::AgainLater, 0, false},
        {"no input known", Drawn::Once, std::nullopt, false},
    };
    const std::vector<std::string> said = {"no credential"};
    const std::vector<std::string> unsaid = {};
    for (const Case& c : cases) {
        BoundPage page;
        const mirn::actions::PressId press =
            panes::record_press("settings.section:accounts", "add",
                                {"accounts.add", {}, 0.0, "settings::testing::BoundPane"});
        page.pane->control_answered("settings.section:accounts", "add", press,
                                    std::string("no credential"));
        std::uint64_t first = 0;
        if (c.drawn != Drawn::Never) {
            page.fixture.turn();
            first = mirn::toolkit::seen_frames::last_drawn();
            ASSERT_EQ(page_texts(page.fixture.pane()), said) << c.name;
        }
        if (c.drawn == Drawn::AgainLater) {
            page.fixture.driver().invalidate();
            page.fixture.turn();
            ASSERT_GT(mirn::toolkit::seen_frames::last_drawn(), first) << c.name;
        }
        std::optional<std::uint64_t> shown;
        if (c.shown) shown = first + *c.shown;
        leave_with_input(*page.pane, shown);

        page.fixture.rebuild_pane();
        page.fixture.settle();
        // Once.
        EXPECT_EQ(page_texts(page.fixture.pane()), c.kept ? said : unsaid) << c.name;
    }
}

}  // namespace
}  // namespace settings::testing
