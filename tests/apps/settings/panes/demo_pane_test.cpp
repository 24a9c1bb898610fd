// A pane built the way every pane is (the Pane base, the hand-off inbox, a page of bound
// controls) and driven through the fixture, to hold the ground that all panes stand on.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "log/capture.hpp"
#include "panes/kit/operation_inbox.hpp"
#include "panes/kit/pane.hpp"
#include "payloads/command_of.hpp"
#include "preferences/control_doc.hpp"
#include "resources/binding_lookup.hpp"
#include "resources/spec_builders.hpp"
#include "support/pane_fixture.hpp"
#include "ui/controls/toggle.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/theme/theme.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::testing {
namespace {

namespace ma = mirn::actions;
using actions::PowerOperation;
using mirn::ui::host::OutcomeState;

// A minimal pane built on the same base as real panes. It takes its state from a published device
// reading and its requests from an operation inbox, and its page has one toggle bound to a demo
// action. Until the first reading arrives, DemoPane stays waiting and keeps requests queued. After
// that it applies one inbox request per sync and answers each through the inbox. The fixture hands
// operations, clicks controls and polls outcomes, and the tests check status cells, rebuild counts
// and the document. Three small panes then cover the theme override and dispatching a setting at
// first sync.
constexpr std::string_view kResourceId = "demo.power";
constexpr std::string_view kSwitchKey = "demo.auto_suspend";
constexpr std::string_view kUpdated = "auto suspend updated";
constexpr std::string_view kUnchanged = "auto suspend unchanged";

// The demo's automation surface: one switch whose action becomes a power operation.
ma::Resource demo_resource() {
    // The resource id and its single action name are what the toggle's binding is looked up by in
    // view().
    ma::Resource resource{std::string(kResourceId), "settings.section", "Demo"};
    auto closure = [](const ma::ActionArgs& args) {
        // A call without a value argument turns the switch off rather than failing.
        const PowerOperation op = actions::power::SetAutoSuspend{args.boolean("value").value_or(false)};
        return actions::encode_fixed_operation(op, actions::command_of<PowerOperation>());
    };
    return std::move(resource).with_action(actions::param_action_spec(
        "auto_suspend", "Automatic suspend", "On or off", ma::OperationKind::Effect,
        std::string(actions::command_of<PowerOperation>()),
        {ma::ActionParam::boolean("value", "Whether this setting is on")}, closure));
}

// What the device tells the pane, as a worker would publish it.
using Reading = mirn::toolkit::LocalState<std::optional<bool>>;

// DemoPane holds the device value as an optional. Nothing is applied and only a hint is shown
// until a first reading fills it.
class DemoPane final : public panes::Pane {
  public:
    // The inbox is attached to both the request and the status cells, so handed operations reach
    // it and its answers become the status the fixture reads.
    DemoPane(const PaneInputs& inputs, Reading reading, int& views)
        : reading_(std::move(reading)), views_(views) {
        inbox_.attach_requests(*inputs.operation_requests);
        inbox_.attach_status(*inputs.operation_status);
    }

    std::string_view type_name() const override { return "settings::testing::DemoPane"; }
    std::string_view widget_name() const override { return "DemoPane"; }
    std::vector<ma::Resource> resources() const override { return {demo_resource()}; }

    // Counts only real changes. Requests that match the current value answer success without
    // raising it.
    int applied = 0;

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {
        // Only the first reading is taken. Later publications do not overwrite a value the pane
        // has since changed itself.
        if (!auto_suspend_) {
            if (std::optional<bool> first = reading_.get()) {
                auto_suspend_ = *first;
                state_changed();
            }
        }
        inbox_.collect();
        // A pane with no reading reports that it is waiting, which keeps the loop turning so a
        // queued request is not left behind.
        set_waiting(!auto_suspend_);
        // Requests stay in the inbox until a reading exists, and then at most one is applied per
        // sync.
        if (!auto_suspend_) return;
        if (auto request = inbox_.next()) apply(request->operation, request->key);
    }

    void apply(const PowerOperation& operation, const std::string& key) {
        const auto* set = std::get_if<actions::power::SetAutoSuspend>(&operation);
        if (set == nullptr) {
            inbox_.answer(key, DeviceLocalOutcome::failure("not a demo operation"));
            return;
        }
        // An unchanged value is answered at once and skips state_changed(), so the page is not
        // rebuilt.
        if (set->enabled == *auto_suspend_) {
            inbox_.answer(key, DeviceLocalOutcome::success(kUnchanged));
            return;
        }
        ++applied;
        auto_suspend_ = set->enabled;
        // Marking the state changed is what makes the window call view() again, which the rebuild
        // count in the idle test observes.
        state_changed();
        inbox_.answer(key, DeviceLocalOutcome::success(kUpdated));
    }

    mirn::toolkit::WidgetBox view() const override {
        // views_ is a reference to a test counter. Each page build is counted even though view()
        // is const.
        ++views_;
        if (!auto_suspend_) return hint_text("Reading the device...");
        mirn::ui::controls::ControlDocument doc(document());
        // The toggle's value lives in the document under kSwitchKey. Its id is the same string, so
        // the fixture can find it by that key.
        auto toggle = std::make_unique<mirn::ui::controls::Toggle>("Automatic suspend",
                                                                   doc.key(std::string(kSwitchKey)));
        toggle->with_id(std::string(kSwitchKey));
        // Without a matching binding, the toggle would still flip the document but would run no
        // operation.
        if (auto binding = actions::switch_binding_by_id(demo_resource(), "auto_suspend")) {
            toggle->on_action(std::move(*binding));
        }
        WidgetList rows;
        rows.push_back(described_control_row("Automatic suspend",
                                             "Suspend the device when it is idle.",
                                             std::move(toggle)));
        return card("Power", card_column(std::move(rows)));
    }

    Reading reading_;
    int& views_;
    std::optional<bool> auto_suspend_;
    panes::OperationInbox<PowerOperation> inbox_;
};

class DemoPaneTest : public ::testing::Test {
  protected:
    // The reading starts empty, so every pane starts waiting until read_device publishes a value.
    DemoPaneTest()
        : reading_(Reading::create(std::nullopt)),
          fixture_(
              [this](const PaneInputs& in) {
                  auto pane = std::make_unique<DemoPane>(in, reading_, views_);
                  pane_ = pane.get();
                  return pane;
              },
              Section::Power) {}

    void read_device(bool auto_suspend) {
        // Publishing fails only if the cell rejects the value. Settling afterwards lets the pane
        // take the reading before the test goes on.
        ASSERT_TRUE(reading_.publish(auto_suspend).has_value());
        fixture_.settle();
    }
    static OperationStatus succeeded(std::string_view key_of, std::string_view message) {
        return operation_status::Succeeded{std::string(key_of), std::string(message)};
    }
    // The operation key is the command name, a colon, and the operation's JSON. This matches the
    // key the status cells report.
    static std::string key(bool enabled) {
        return std::string(actions::command_of<PowerOperation>()) + ":" +
               actions::operation_json(PowerOperation(actions::power::SetAutoSuspend{enabled}));
    }

    Reading reading_;
    int views_ = 0;
    DemoPane* pane_ = nullptr;
    PaneFixture fixture_;
};

TEST_F(DemoPaneTest, ARequestBeforeTheFirstReadingIsKeptAndAnsweredOnceTheReadingArrives) {
    fixture_.turn();
    // The request is accepted while there is no reading and is reported as running under its key,
    // not refused.
    const OperationStatus handed = fixture_.hand(PowerOperation(actions::power::SetAutoSuspend{true}));
    EXPECT_EQ(handed, (OperationStatus(operation_status::Running{key(true)})));
    // While it waits for the device, the pane keeps the loop turning.
    EXPECT_FALSE(fixture_.idle());
    // The reading is false and the request asks for true, so applying it counts as a change.
    read_device(false);
    EXPECT_EQ(fixture_.cells().status.get(), succeeded(key(true), kUpdated));
    EXPECT_EQ(pane_->applied, 1);
}

TEST_F(DemoPaneTest, ARequestThatChangesNothingSucceeds) {
    read_device(true);
    EXPECT_EQ(fixture_.hand(PowerOperation(actions::power::SetAutoSuspend{true})),
              succeeded(key(true), kUnchanged));
    EXPECT_EQ(pane_->applied, 0);
}

TEST_F(DemoPaneTest, ARequestOnAPaneThatIsDroppedFailsWithTheExecutorsText) {
    fixture_.turn();
    fixture_.hand(PowerOperation(actions::power::SetAutoSuspend{true}));
    // The pane is dropped while its request waits for a reading, so the executor fails it with its
    // own text rather than the pane's.
    fixture_.drop_pane();
    EXPECT_EQ(fixture_.cells().status.get(),
              (OperationStatus(operation_status::Failed{
                  key(true), "the settings page closed before the operation finished"})));
}

TEST_F(DemoPaneTest, ABoundToggleFlippedByAClickRunsItsActionOnceAndTheOperationEnds) {
    read_device(false);
    // The click flips the switch from the reading's false to true and runs the bound action. The
    // outcome stays pending until that operation is answered.
    const auto pressed = fixture_.activate(kSwitchKey, "click");
    ASSERT_EQ(pressed.state, OutcomeState::Pending) << pressed.message.value_or("");
    fixture_.settle();
    const auto ended = fixture_.poll(pressed);
    EXPECT_EQ(ended.state, OutcomeState::Completed) << ended.message.value_or("");
    EXPECT_EQ(pane_->applied, 1);
    EXPECT_EQ(doc_bool(fixture_.document(), mirn::collab::ObjId::root(), kSwitchKey), kDocTrue);
    // After the bound operation ends, the shared status returns to Idle rather than keeping the
    // success.
    EXPECT_EQ(fixture_.cells().status.get(), OperationStatus(operation_status::Idle{}));
    fixture_.save_frame("demo_pane");
}

TEST_F(DemoPaneTest, AnIdlePaneTakesNoTurnsAndIsNotRebuilt) {
    read_device(true);
    EXPECT_TRUE(fixture_.idle());
    const int views = views_;
    // A settled pane with nothing waiting must not build its page on extra turns.
    for (int i = 0; i < 5; ++i) fixture_.turn();
    EXPECT_EQ(views_, views);
    // A change of state rebuilds the page once; then the window is quiet again.
    fixture_.hand(PowerOperation(actions::power::SetAutoSuspend{false}));
    fixture_.settle();
    EXPECT_EQ(views_, views + 1);
    for (int i = 0; i < 3; ++i) fixture_.turn();
    EXPECT_EQ(views_, views + 1);
    EXPECT_TRUE(fixture_.idle());
}

TEST_F(DemoPaneTest, ActivateRefusesWhatTheNodeDoesNotOffer) {
    read_device(true);
    const auto unknown = fixture_.activate("demo.nothing", "click");
    EXPECT_EQ(unknown.state, OutcomeState::Failed);
    // An id that no shown node has is refused before any action is looked up.
    EXPECT_EQ(unknown.message, "no shown element has the id \"demo.nothing\"");
    const auto wrong = fixture_.activate(kSwitchKey, "increment");
    EXPECT_EQ(wrong.state, OutcomeState::Failed);
    // The refusal lists the actions the node offers, in the order shown.
    EXPECT_EQ(wrong.message,
              "\"demo.auto_suspend\" offers no action \"increment\" (it offers: click, set-value)");
    const auto bad_value = fixture_.activate(kSwitchKey, "set-value", "maybe");
    // Values that are not exactly true or false are refused before the switch changes, so applied
    // stays zero.
    EXPECT_EQ(bad_value.message, "a toggle takes the value \"true\" or \"false\"");
    EXPECT_EQ(pane_->applied, 0);
}

// Remembers the theme it was drawn with.
class ThemeProbe final : public mirn::toolkit::Widget {
  public:
    explicit ThemeProbe(std::optional<mirn::ui::draw::Color>& seen) : seen_(seen) {}
    std::string_view type_name() const override { return "settings::testing::ThemeProbe"; }
    std::string_view widget_name() const override { return "ThemeProbe"; }
    void sync(mirn::toolkit::SyncContext&) override {}
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override {
        // The node is a fixed 10-point-high box, so the probe gets a place in the layout and is
        // drawn.
        auto* session = mirn::ui::layout::Session::find(context);
        mirn::ui::layout::Style style;
        style.height = mirn::ui::layout::Dimension::points(10);
        node_ = session->add_node(style);
        return node_;
    }
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override {
        rect_ = mirn::ui::layout::Session::find(layout)->place(node_, origin);
    }
    void draw(mirn::toolkit::Canvas&, const mirn::toolkit::DrawContext& context) override {
        // The colour is recorded only when a frame context exists. If the probe is never drawn
        // with one, seen stays empty and the test's has_value assertion fails.
        if (const auto* frame = mirn::ui::render::FrameContext::find(context)) {
            seen_ = frame->mirn_theme().colors.background;
        }
    }
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event&,
                                          mirn::toolkit::EventContext&) override {
        return mirn::toolkit::EventFlow::Ignored;
    }
    mirn::toolkit::Rect get_rect() const override { return rect_; }

  private:
    // This is a reference to the test's local optional, so the test must keep it alive for as long
    // as the fixture draws.
    std::optional<mirn::ui::draw::Color>& seen_;
    mirn::toolkit::LayoutNode node_;
    mirn::toolkit::Rect rect_;
};

// A pane that previews another theme, as Appearance does.
class PreviewPane final : public panes::Pane {
  public:
    PreviewPane(std::optional<mirn::ui::draw::Color>& seen, bool light) : seen_(seen), light_(light) {}
    std::string_view type_name() const override { return "settings::testing::PreviewPane"; }
    std::string_view widget_name() const override { return "PreviewPane"; }
    std::shared_ptr<const mirn::toolkit::Theme> theme_override() const override {
        // Returning null means no override, and the test then expects the dark theme's background.
        if (!light_) return nullptr;
        return std::make_shared<const mirn::ui::theme::Theme>(mirn::ui::theme::Theme::light());
    }

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {}
    mirn::toolkit::WidgetBox view() const override { return std::make_unique<ThemeProbe>(seen_); }

    std::optional<mirn::ui::draw::Color>& seen_;
    bool light_;
};

TEST(PaneTheme, APaneThatAnswersAThemeOverrideDrawsItsPageWithIt) {
    for (const bool light : {false, true}) {
        std::optional<mirn::ui::draw::Color> seen;
        PaneFixture fixture(
            [&](const PaneInputs&) { return std::make_unique<PreviewPane>(seen, light); },
            Section::Appearance);
        fixture.turn();
        // The expected colour is taken from the theme objects themselves, so the test holds even
        // if the palettes change.
        const auto expected = light ? mirn::ui::theme::Theme::light().colors.background
                                    : mirn::ui::theme::Theme::dark().colors.background;
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, expected) << (light ? "light" : "dark");
    }
}

// A pane that dispatches one setting at its first sync, as Appearance announces its values.
class AnnouncingPane final : public panes::Pane {
  public:
    // AnnouncingPane stores the action, and accepted records whether dispatching it succeeded.
    explicit AnnouncingPane(actions::SettingsAction action) : action_(std::move(action)) {}
    std::string_view type_name() const override { return "settings::testing::AnnouncingPane"; }
    std::string_view widget_name() const override { return "AnnouncingPane"; }
    bool accepted = false;

  private:
    void sync_state(mirn::toolkit::SyncContext&) override {
        // announced_ is set either way, so a refused dispatch is not retried on later syncs.
        if (!announced_) accepted = dispatch_setting(action_);
        announced_ = true;
    }
    mirn::toolkit::WidgetBox view() const override { return hint_text("Announcing"); }

    actions::SettingsAction action_;
    bool announced_ = false;
};

TEST(PaneSettings, AnAcceptedDispatchLandsInTheDocumentAndARefusalIsLogged) {
    struct Case {
        const char* name;
        actions::SettingValue value;
        bool accepted;
    };
    // A text value for the theme key is accepted, and a boolean for that key is refused as the
    // wrong kind.
    const Case cases[] = {
        {"text", actions::setting_value::Text{"Light"}, true},
        {"wrong kind", actions::setting_value::Bool{true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirn::log::CaptureForTesting log;
        AnnouncingPane* pane = nullptr;
        PaneFixture fixture(
            [&](const PaneInputs&) {
                auto made = std::make_unique<AnnouncingPane>(
                    actions::setting::SetSetting{"appearance.theme", c.value});
                pane = made.get();
                return made;
            },
            Section::Appearance);
        fixture.turn();
        EXPECT_EQ(pane->accepted, c.accepted);
        EXPECT_EQ(doc_str(fixture.document(), mirn::collab::ObjId::root(), "appearance.theme"),
                  c.accepted ? std::optional<std::string>("Light") : std::nullopt);
        // Only an accepted dispatch leaves a pending entry on the pane. A refusal leaves none and
        // is logged once instead.
        EXPECT_EQ(fixture.pane().take_pending().has_value(), c.accepted);
        EXPECT_EQ(log.count("action dispatch failed"), c.accepted ? 0U : 1U);
    }
}

}  // namespace
}  // namespace settings::testing
