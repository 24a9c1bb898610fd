/*
 * Tests the sidebar row widget for one settings section. Each test lays a row out in a 264-point
 * column through a layout session, then drives pointer and key events through a recording context.
 * It checks the request the row writes into a shared SectionRequests, its hover, press and redraw
 * state, and what it reports about itself and to accessibility. A row must pass through
 * build_layout, compute and apply_layout before events reach it, so the row knows its rect.
 */
#include "shell/sidebar_row.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sidebar/section_entries.hpp"
#include "ui/layout/session.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/theme/theme.hpp"

namespace settings {
namespace {

// Counts redraw requests and keeps the last capture value as an optional, so a test can tell a
// capture that was never set from one that was set to false; layout and focus requests are
// ignored, and the scale is 1.0 so event points are layout points.
class RecordingContext final : public mirn::toolkit::EventContext {
  public:
    void request_redraw() override { ++redraws; }
    void request_layout() override {}
    void request_focus(mirn::toolkit::Widget&) override {}
    void set_pointer_capture(bool captured) override { capture = captured; }
    double scale() const override { return 1.0; }

    int redraws = 0;
    std::optional<bool> capture;
};

// A row laid out at (0, 0, 264, 40).
struct LaidOutRow {
    // The requests start at kNoSection, so any other value read later was written by the row;
    // session is declared after text and theme because its initializer takes both, and moving
    // those members below it would hand it uninitialized objects.
    LaidOutRow(Section section, Section selected)
        : requests(SectionRequests::create(kNoSection)),
          row(section, selected, requests),
          theme(mirn::ui::theme::Theme::dark()),
          session(1.0, {264, 800}, text, theme) {
        // The row's node becomes the only child of a 264-point-wide root that is computed against
        // 264 by 800, then placed at the origin, so the row's rect runs from x 0 to 264.
        const mirn::toolkit::LayoutNode node = row.build_layout(session);
        mirn::ui::layout::Style frame;
        frame.width = mirn::ui::layout::Dimension::points(264);
        const mirn::toolkit::LayoutNode root = session.add_node(frame, std::span(&node, 1));
        session.compute(root, {264.0, 800.0});
        row.apply_layout(session, {0, 0});
    }

    SectionRequests requests;
    SidebarRow row;
    mirn::ui::text::TextRenderer text;
    mirn::ui::theme::Theme theme;
    mirn::ui::layout::Session session;
};

// These helpers build pointer events with the primary button unless told otherwise; key takes a
// repeat flag so a case can send an auto-repeated press.
mirn::toolkit::Event press(double x, double y,
                           mirn::toolkit::PointerButton b = mirn::toolkit::PointerButton::Primary) {
    return mirn::toolkit::PointerPressed{{x, y}, b, 1, {}};
}
mirn::toolkit::Event release(
    double x, double y, mirn::toolkit::PointerButton b = mirn::toolkit::PointerButton::Primary) {
    return mirn::toolkit::PointerReleased{{x, y}, b, {}};
}
mirn::toolkit::Event move(double x, double y) { return mirn::toolkit::PointerMoved{{x, y}, {}}; }
mirn::toolkit::Event key(mirn::toolkit::Key k, bool repeat = false) {
    return mirn::toolkit::KeyPressed{k, 0, 0, {}, repeat};
}

TEST(SidebarRow, IsLaidOutAcrossTheColumnAtLeastFortyHigh) {
    LaidOutRow r(Section::Network, Section::Network);
    EXPECT_EQ(r.row.get_rect().x0, 0.0);
    EXPECT_EQ(r.row.get_rect().x1, 264.0);
    EXPECT_GE(r.row.get_rect().height(), SidebarRow::kMinHeight);
}

// Each case uses a fresh Sound row while Network is selected, so an activation cannot come from
// the row already being current, and every case must end with the row unpressed.
TEST(SidebarRow, ActivatesOnlyWhenPressAndReleaseHappenOverIt) {
    struct Case {
        const char* name;
        bool focused;
        std::vector<mirn::toolkit::Event> events;
        std::uint8_t request;
    };
    // A press asks for the section; a key also hands the page the keyboard.
    constexpr auto sound = static_cast<std::uint8_t>(Section::Sound);
    // The | promotes to int, so the result is cast back to the request byte; a keyboard activation
    // sets kFocusPage on top of the section value, and a click does not.
    constexpr auto sound_by_key = static_cast<std::uint8_t>(sound | kFocusPage);
    const Case cases[] = {
        {"click inside", false, {move(20, 20), press(20, 20), release(20, 20)}, sound},
        {"press inside, release outside",
         false,
         {move(20, 20), press(20, 20), move(20, 200), release(20, 200)},
         kNoSection},
        {"press outside, release inside",
         false,
         {press(20, 200), move(20, 20), release(20, 20)},
         kNoSection},
        {"secondary button",
         false,
         {move(20, 20), press(20, 20, mirn::toolkit::PointerButton::Secondary),
          release(20, 20, mirn::toolkit::PointerButton::Secondary)},
         kNoSection},
        {"enter while focused", true, {key(mirn::toolkit::Key::Enter)}, sound_by_key},
        {"space while focused", true, {key(mirn::toolkit::Key::Space)}, sound_by_key},
        {"enter without focus", false, {key(mirn::toolkit::Key::Enter)}, kNoSection},
        {"repeated enter", true, {key(mirn::toolkit::Key::Enter, true)}, kNoSection},
        {"other key", true, {key(mirn::toolkit::Key::Down)}, kNoSection},
    };
    // SCOPED_TRACE puts the case name on any failure, and building the row inside the loop keeps
    // requests and pressed state from one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutRow r(Section::Sound, Section::Network);
        r.row.set_focus(c.focused);
        RecordingContext context;
        // Events go in the listed order; y 200 lies outside the row, so "press outside, release
        // inside" sees a release without a press of its own.
        for (const auto& event : c.events) r.row.handle_event(event, context);
        EXPECT_EQ(r.requests.get(), c.request);
        EXPECT_FALSE(r.row.pressed());
    }
}

// The press turns capture on; leaving the row clears hover but keeps the press, and a release away
// from the row drops capture without asking for the section.
TEST(SidebarRow, PressingShowsUntilReleaseAndCapturesThePointer) {
    LaidOutRow r(Section::Sound, Section::Network);
    RecordingContext context;
    r.row.handle_event(move(20, 20), context);
    EXPECT_TRUE(r.row.hovered());
    r.row.handle_event(press(20, 20), context);
    EXPECT_TRUE(r.row.pressed());
    EXPECT_EQ(context.capture, true);
    r.row.handle_event(move(20, 300), context);
    EXPECT_FALSE(r.row.hovered());
    EXPECT_TRUE(r.row.pressed());
    r.row.handle_event(release(20, 300), context);
    EXPECT_FALSE(r.row.pressed());
    EXPECT_EQ(context.capture, false);
    EXPECT_EQ(r.requests.get(), kNoSection);
}

// A new row starts dirty; mark_drawn clears the flag. A move that stays outside changes nothing
// and asks for no repaint. Entering the row sets hover, marks it dirty and asks exactly once. A
// focus change marks it dirty too, with no context involved.
TEST(SidebarRow, AsksForARepaintOnlyWhenItsLookChanges) {
    LaidOutRow r(Section::Sound, Section::Network);
    EXPECT_TRUE(r.row.needs_redraw());
    r.row.mark_drawn();
    RecordingContext context;
    r.row.handle_event(move(20, 300), context);
    EXPECT_FALSE(r.row.needs_redraw());
    EXPECT_EQ(context.redraws, 0);
    r.row.handle_event(move(20, 20), context);
    EXPECT_TRUE(r.row.needs_redraw());
    EXPECT_EQ(context.redraws, 1);
    r.row.mark_drawn();
    r.row.set_focus(true);
    EXPECT_TRUE(r.row.needs_redraw());
}

// The row for the selected section reports "active" and the other "inactive"; the id and the
// accessibility label are both the section title.
TEST(SidebarRow, AnswersItsIdentityStateAndAccessibility) {
    LaidOutRow selected(Section::DefaultApps, Section::DefaultApps);
    LaidOutRow other(Section::Network, Section::DefaultApps);
    EXPECT_EQ(selected.row.type_name(), "settings::sidebar::SidebarRow");
    EXPECT_EQ(selected.row.id(), std::optional<std::string_view>("Apps & Files"));
    EXPECT_EQ(selected.row.get_state(), "active");
    EXPECT_EQ(other.row.get_state(), "inactive");
    // The pointing hand shows only over the row; y 400 is outside it, so no cursor is given.
    EXPECT_EQ(selected.row.cursor_at({10, 10}), mirn::toolkit::kCursorPointingHand);
    EXPECT_EQ(selected.row.cursor_at({10, 400}), std::nullopt);

    const auto node = selected.row.accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role, mirn::toolkit::Role::ListItem);
    EXPECT_EQ(node->label, "Apps & Files");
    // The accessibility id is the encoded "open" action of the row's section.
    EXPECT_EQ(node->id, section_open_action(Section::DefaultApps).encode());
    EXPECT_TRUE(node->focusable);
    // The current row is the list's selected one, not a checked switch.
    EXPECT_EQ(node->checked, std::nullopt);
    EXPECT_TRUE(selected.row.is_selected());
    EXPECT_FALSE(other.row.is_selected());

    // Under automation, Focus is refused and asks for nothing, while Click succeeds and requests
    // the plain section value, without the kFocusPage bit that keys add.
    EXPECT_FALSE(other.row.perform_action(mirn::toolkit::WidgetAction::Focus, {},
                                          mirn::toolkit::ActionOrigin::Automation));
    EXPECT_EQ(other.requests.get(), kNoSection);
    EXPECT_TRUE(other.row.perform_action(mirn::toolkit::WidgetAction::Click, {},
                                         mirn::toolkit::ActionOrigin::Automation));
    EXPECT_EQ(other.requests.get(), static_cast<std::uint8_t>(Section::Network));
}

}  // namespace
}  // namespace settings
