/*
 * Tests the display-only widgets of the toolkit: each test builds its own widgets and checks the
 * names and ids they report, their empty rect before layout, their redraw, layout and animation
 * bookkeeping and damage, that they ignore input, and how the QR widget replaces its symbol. The
 * identity test runs a table of factories paired with the names expected of what they build.
 * damage_of gathers the damage rects a widget reports into a fresh vector, so the redraw tests can
 * compare exact rects. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/widget/app_shell.hpp"
#include "ui/widget/badge.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/chart.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/icon.hpp"
#include "ui/widget/progress_bar.hpp"
#include "ui/widget/qr.hpp"
#include "ui/widget/row.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/spacer.hpp"
#include "ui/widget/text.hpp"

namespace mirn::ui::widget {
namespace {

// One row of the identity table: make builds a fresh widget for each row, so nothing carries over
// between rows, and an empty id means the widget must report none.
struct Identity {
    std::function<std::unique_ptr<mirn::toolkit::Widget>()> make;
    std::string type_name;
    std::string widget_name;
    std::optional<std::string> id;
};

TEST(WidgetIdentity, NamesAndIdsOfTheToolkitTypes) {
    const Identity cases[] = {
        {[] { return std::make_unique<Text>("a"); }, "mirn_ui::widget::text::Text", "Text", {}},
        {[] {
             // Text has no id until with_id sets one, so this row expects "settings.label" where
             // the row above expects none.
             auto t = std::make_unique<Text>("a");
             t->with_id("settings.label");
             return t;
         },
         "mirn_ui::widget::text::Text", "Text", "settings.label"},
        {[] { return std::make_unique<Badge>("On", 2); },
         "mirn_ui::widget::badge::Badge",
         "Badge",
         {}},
        {[] { return std::make_unique<IconWidget>(7); },
         "mirn_ui::widget::icon::IconWidget",
         "IconWidget",
         {}},
        {[] { return std::make_unique<ProgressBar>(0.5F); },
         "mirn_ui::widget::progress_bar::ProgressBar",
         "ProgressBar",
         {}},
        {[] { return std::make_unique<QrWidget>("x"); }, "mirn_ui::widget::qr::QrWidget",
         "QrWidget", "qr_widget"},
        {[] { return std::make_unique<Sparkline>(std::vector<double>{1}, draw::Color{}); },
         "mirn_ui::widget::chart::Sparkline",
         "Sparkline",
         {}},
        {[] { return Spacer::flexible(); }, "mirn_ui::widget::spacer::Spacer", "Spacer", {}},
        {[] { return std::make_unique<Row>(); }, "mirn_ui::widget::row::Row", "Row", {}},
        {[] { return std::make_unique<Column>(); },
         "mirn_ui::widget::column::Column",
         "Column",
         {}},
        {[] { return std::make_unique<Container>(); },
         "mirn_ui::widget::container::Container",
         "Container",
         {}},
        {[] { return std::make_unique<Card>(nullptr); }, "mirn_ui::widget::card::Card", "Card", {}},
        {[] { return std::make_unique<Scrollable>(); },
         "mirn_ui::widget::scrollable::Scrollable",
         "Scrollable",
         {}},
        {[] { return std::make_unique<AppShell>(nullptr, nullptr); },
         "mirn_ui::widget::app_shell::AppShell",
         "AppShell",
         {}},
    };
    for (const Identity& c : cases) {
        // Tags any failure in this pass with the row's type name, so a failing row can be told
        // apart from the others.
        SCOPED_TRACE(c.type_name);
        const auto w = c.make();
        EXPECT_EQ(w->type_name(), c.type_name);
        EXPECT_EQ(w->widget_name(), c.widget_name);
        const auto id = w->id();
        // Presence is compared first, and the values only when both are present, so an unexpected
        // or missing id fails here without dereferencing an empty optional.
        EXPECT_EQ(id.has_value(), c.id.has_value());
        if (id && c.id) {
            EXPECT_EQ(*id, *c.id);
        }
        // Before any layout, every widget reports a default-constructed Rect.
        EXPECT_EQ(w->get_rect(), mirn::toolkit::Rect{});
    }
}

// collect_damage appends to the vector it is given; starting from an empty one means the result
// holds only this widget's rects.
std::vector<mirn::toolkit::Rect> damage_of(const mirn::toolkit::Widget& w) {
    std::vector<mirn::toolkit::Rect> damage;
    w.collect_damage(damage);
    return damage;
}

TEST(ProgressBarBookkeeping, AnimationAndDirtyFlag) {
    // A new bar needs its first draw; after mark_drawn, setting the same 0.4 leaves it clean,
    // while a different 0.9 dirties it again.
    ProgressBar determinate(0.4F);
    EXPECT_TRUE(determinate.needs_redraw());
    determinate.mark_drawn();
    EXPECT_FALSE(determinate.needs_redraw());
    EXPECT_FALSE(determinate.needs_animation_frame());
    EXPECT_TRUE(damage_of(determinate).empty());
    determinate.set_fraction(0.4F);
    EXPECT_FALSE(determinate.needs_redraw());
    determinate.set_fraction(0.9F);
    EXPECT_TRUE(determinate.needs_redraw());

    ProgressBar busy(0.0F);
    // An indeterminate bar keeps asking for animation frames and stays dirty even right after
    // mark_drawn, reporting one damage rect per pass.
    busy.indeterminate();
    busy.mark_drawn();
    EXPECT_TRUE(busy.needs_animation_frame());
    EXPECT_TRUE(busy.needs_redraw());
    EXPECT_EQ(damage_of(busy).size(), 1U);
    // Suppression stops the frame requests; one more mark_drawn then leaves the bar clean.
    busy.set_animation_suppressed(true);
    EXPECT_FALSE(busy.needs_animation_frame());
    EXPECT_TRUE(busy.needs_redraw());  // the suppression itself must be drawn
    busy.mark_drawn();
    EXPECT_FALSE(busy.needs_redraw());

    // The inputs -1, 2 and NaN must all come back from fraction() within 0 to 1; the test does not
    // fix which bound each one lands on.
    for (float f : {-1.0F, 2.0F, std::numeric_limits<float>::quiet_NaN()}) {
        const float clamped = ProgressBar(f).fraction();
        EXPECT_GE(clamped, 0.0F);
        EXPECT_LE(clamped, 1.0F);
    }
}

TEST(DisplayWidgetBookkeeping, RedrawAndLayoutRules) {
    // A badge is dirty from construction, with one damage rect, and reports none once drawn.
    Badge badge("Paired", 2);
    EXPECT_TRUE(badge.needs_redraw());
    EXPECT_EQ(damage_of(badge).size(), 1U);
    badge.mark_drawn();
    EXPECT_TRUE(damage_of(badge).empty());
    EXPECT_TRUE(badge.is_layout_dirty());  // its pill was never laid out
    // Changing the label damages exactly the badge's current rect.
    badge.set_label("Unpaired");
    EXPECT_EQ(damage_of(badge), std::vector<mirn::toolkit::Rect>{badge.get_rect()});

    // Icons, QR codes and charts repaint at every pass; the QR code relayouts at every pass.
    IconWidget icon(7);
    icon.mark_drawn();
    EXPECT_TRUE(icon.needs_redraw());
    EXPECT_TRUE(icon.is_layout_dirty());
    QrWidget qr("x");
    // The QR widget asks for measurement as well as layout.
    EXPECT_TRUE(qr.is_layout_dirty());
    EXPECT_TRUE(qr.layout_needs_measure());

    // A fixed spacer never draws, so it is never dirty and reports no damage, yet it still needs
    // layout.
    auto spacer = Spacer::fixed(3);
    EXPECT_FALSE(spacer->needs_redraw());
    EXPECT_TRUE(damage_of(*spacer).empty());
    EXPECT_TRUE(spacer->is_layout_dirty());
    // The spacer's size table is expected to map code 3 to 16.0.
    EXPECT_DOUBLE_EQ(Spacer::size_of_code(3), 16.0);

    Text text("Ready");
    text.mark_drawn();
    EXPECT_FALSE(text.needs_redraw());
    // Setting the same string leaves the text clean; a different one needs both a redraw and a
    // relayout.
    text.set_text("Ready");
    EXPECT_FALSE(text.needs_redraw());
    text.set_text("Busy");
    EXPECT_TRUE(text.needs_redraw());
    EXPECT_TRUE(text.is_layout_dirty());
}

TEST(DisplayWidgetEvents, InputIsNeverHandled) {
    // A stub context whose requests do nothing and whose scale is 1.0, so handle_event can run
    // without a loop.
    class NoContext final : public mirn::toolkit::EventContext {
      public:
        void request_redraw() override {}
        void request_layout() override {}
        void request_focus(mirn::toolkit::Widget&) override {}
        void set_pointer_capture(bool) override {}
        double scale() const override { return 1.0; }
    } context;
    std::vector<std::unique_ptr<mirn::toolkit::Widget>> widgets;
    widgets.push_back(std::make_unique<Text>("a"));
    widgets.push_back(std::make_unique<Badge>("b", 0));
    widgets.push_back(std::make_unique<IconWidget>(7));
    widgets.push_back(std::make_unique<ProgressBar>(0.1F));
    widgets.push_back(std::make_unique<QrWidget>("q"));
    widgets.push_back(std::make_unique<Sparkline>(std::vector<double>{1.0}, draw::Color{}));
    widgets.push_back(Spacer::flexible());
    mirn::toolkit::KeyPressed enter;
    enter.key = mirn::toolkit::Key::Enter;
    mirn::toolkit::WheelScrolled wheel;
    wheel.dy = 1.0;
    // One event of each kind: a pointer press, Enter, a wheel step with dy 1, and text entry.
    const mirn::toolkit::Event events[] = {mirn::toolkit::PointerPressed{}, enter, wheel,
                                           mirn::toolkit::TextEntered{"x"}};
    for (auto& w : widgets) {
        for (const auto& e : events) {
            // Every widget must return Ignored for every event, and none may take focus.
            EXPECT_EQ(w->handle_event(e, context), mirn::toolkit::EventFlow::Ignored)
                << w->widget_name();
        }
        EXPECT_FALSE(w->is_focusable());
    }
}

TEST(QrWidget, NewPayloadReplacesTheSymbolAndFailureKeepsNothing) {
    QrWidget qr("short");
    // "short" gives a 21-wide symbol at medium level; 120 bytes give a wider one with width ×
    // width modules.
    EXPECT_EQ(qr.width(), 21);
    EXPECT_EQ(qr.level(), qr::Level::medium);
    qr.set_payload(std::string(120, 'x'));
    EXPECT_GT(qr.width(), 21);
    EXPECT_EQ(qr.modules().size(), static_cast<std::size_t>(qr.width() * qr.width()));
    EXPECT_FALSE(qr.error().has_value());
    // 4000 bytes fail: width drops to 0 and the modules empty out, so no earlier symbol is kept; a
    // later valid payload clears the error.
    qr.set_payload(std::string(4000, 'x'));
    EXPECT_EQ(qr.width(), 0);
    EXPECT_TRUE(qr.modules().empty());
    EXPECT_EQ(qr.error(), "input data is too large");
    qr.set_payload("back");
    EXPECT_FALSE(qr.error().has_value());
    // ASSERT stops the test before dereferencing an absent accessibility node.
    ASSERT_TRUE(qr.accessibility().has_value());
    EXPECT_EQ(qr.accessibility()->label, "QR code");
}

}  // namespace
}  // namespace mirn::ui::widget
