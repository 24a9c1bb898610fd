/*
 * Tests the shortcut recorder through the harness. It checks how Enter, a click or a key action
 * arms it, what it records and writes to its document key, and how Tab, Escape and a focus change
 * end a recording without recording anything. It also checks how its tooltip, cursor,
 * accessibility text and height follow the unavailable flag, the default line and a refusal
 * written into the document. RecorderPage puts a button after the recorder so focus has somewhere
 * to go. Changes written into the document by others reach the recorder only after the harness
 * turns.
 */
#include "ui/controls/shortcut_recorder.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/harness.hpp"
#include "ui/controls/button.hpp"
#include "ui/widget/column.hpp"

namespace mirn::ui::controls {
namespace {

using mirn::toolkit::Key;
using testing::Harness;

// The harness is made last, after both raw pointers are taken, because it takes ownership of the
// column; the pointers stay usable as long as h lives.
struct RecorderPage {
    collab::Document doc;
    ShortcutRecorder* recorder = nullptr;
    Button* next = nullptr;
    std::unique_ptr<Harness> h;

    RecorderPage() {
        auto column = std::make_unique<widget::Column>();
        auto r = std::make_unique<ShortcutRecorder>("shortcuts.launcher", "Super+Space",
                                                    ControlDocument(doc).key("shortcuts.launcher"));
        recorder = r.get();
        auto b = std::make_unique<Button>("reset", "Reset");
        next = b.get();
        column->push(std::move(r));
        column->push(std::move(b));
        h = std::make_unique<Harness>(std::move(column));
    }
};

TEST(ShortcutRecorder, RecordsTheNextCombinationOnceArmed) {
    RecorderPage p;
    // The recorder is the first focusable widget in the column, so one Tab reaches it.
    p.h->key(Key::Tab);
    ASSERT_EQ(p.h->interaction().focus().focused(), p.recorder);
    EXPECT_FALSE(p.recorder->is_armed());  // gaining focus does not arm it
    p.h->key(Key::Enter);
    ASSERT_TRUE(p.recorder->is_armed());
    // A modifier alone records nothing.
    p.h->send(mirn::toolkit::KeyPressed{Key::Other, 0, 0x400000E0, {.control = true}, false});
    EXPECT_TRUE(p.recorder->is_armed());
    // Recording puts Ctrl before Shift and upper-cases the letter: Shift+Ctrl with k gives
    // "Ctrl+Shift+K", both as the shortcut and under the document key.
    p.h->key(Key::Other, {.shift = true, .control = true}, U'k');
    EXPECT_FALSE(p.recorder->is_armed());
    EXPECT_EQ(p.recorder->shortcut(), "Ctrl+Shift+K");
    EXPECT_EQ(ControlDocument(p.doc).key("shortcuts.launcher").read_text(), "Ctrl+Shift+K");

    // Escape cancels a recording.
    p.h->click(*p.recorder);
    ASSERT_TRUE(p.recorder->is_armed());
    // Cancelling keeps the chord recorded before, not the constructor's "Super+Space".
    p.h->key(Key::Escape);
    EXPECT_FALSE(p.recorder->is_armed());
    EXPECT_EQ(p.recorder->shortcut(), "Ctrl+Shift+K");
}

TEST(ShortcutRecorder, DisarmsWhenFocusMovesAway) {
    RecorderPage p;
    p.h->click(*p.recorder);
    ASSERT_TRUE(p.recorder->is_armed());
    p.h->click(*p.next);
    EXPECT_EQ(p.h->interaction().focus().focused(), p.next);
    EXPECT_FALSE(p.recorder->is_armed());
    // Arming needs no focus, and a well-formed key action arms it as well.
    EXPECT_TRUE(p.recorder->perform_key_action("mirn.key-action:record:0",
                                               mirn::toolkit::WidgetAction::Click, {},
                                               mirn::toolkit::ActionOrigin::Automation));
    EXPECT_TRUE(p.recorder->is_armed());
    // A plain Focus action is not handled by the recorder and answers false.
    EXPECT_FALSE(p.recorder->perform_action(mirn::toolkit::WidgetAction::Focus, {},
                                            mirn::toolkit::ActionOrigin::Person));
}

// Tab is how a keyboard user leaves a control: an armed recorder lets it through to the focus
// order and records nothing, forwards and backwards. With Ctrl, Alt or Super it is a chord.
TEST(ShortcutRecorder, TabLeavesAnArmedRecorderAndRecordsNothing) {
    RecorderPage p;
    p.h->key(Key::Tab);
    p.h->key(Key::Enter);
    ASSERT_TRUE(p.recorder->is_armed());
    p.h->key(Key::Tab);
    EXPECT_FALSE(p.recorder->is_armed());
    EXPECT_EQ(p.h->interaction().focus().focused(), p.next);
    // Nothing was recorded, so the shortcut keeps its constructor value and the document key was
    // never written, reading as unset rather than empty.
    EXPECT_EQ(p.recorder->shortcut(), "Super+Space");
    EXPECT_EQ(ControlDocument(p.doc).key("shortcuts.launcher").read_text(), std::nullopt);

    p.h->key(Key::Tab, {.shift = true});
    ASSERT_EQ(p.h->interaction().focus().focused(), p.recorder);
    p.h->key(Key::Enter);
    ASSERT_TRUE(p.recorder->is_armed());
    p.h->key(Key::Tab, {.shift = true});
    EXPECT_FALSE(p.recorder->is_armed());
    EXPECT_NE(p.h->interaction().focus().focused(), p.recorder);

    p.h->click(*p.recorder);
    // With Super held, Tab is recorded as "Super+Tab" and focus stays on the recorder.
    p.h->key(Key::Tab, {.super = true});
    EXPECT_EQ(p.recorder->shortcut(), "Super+Tab");
    EXPECT_EQ(p.h->interaction().focus().focused(), p.recorder);
}

TEST(ShortcutRecorder, TooltipOnlyWhileUnavailable) {
    RecorderPage p;
    const mirn::toolkit::Point inside = Harness::centre(*p.recorder);
    EXPECT_EQ(p.recorder->tooltip_at(inside), std::nullopt);
    p.recorder->with_unavailable(true);
    const auto tip = p.recorder->tooltip_at(inside);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text, "Shortcut unavailable");
    // The tooltip covers the recorder's whole rect, and being unavailable leaves the control
    // enabled with its pointing-hand cursor.
    EXPECT_EQ(tip->rect, p.recorder->get_rect());
    EXPECT_TRUE(p.recorder->is_enabled());
    EXPECT_EQ(p.recorder->cursor_at(inside), mirn::toolkit::kCursorPointingHand);
    // A point on the right edge x1 counts as outside, so no cursor is offered there.
    EXPECT_EQ(p.recorder->cursor_at({p.recorder->get_rect().x1, inside.y}), std::nullopt);
    EXPECT_EQ(p.recorder->id(), "shortcuts.launcher");
    // An empty id stays empty here, unlike TextInput, which keeps "text_input" when given an empty
    // id.
    ShortcutRecorder unnamed("", "");
    EXPECT_EQ(unnamed.id(), "");
}

TEST(ShortcutRecorder, ShowsItsDefaultTheDocumentsChordAndARefusal) {
    collab::Document doc;
    const ControlDocument controls(doc);
    auto made = std::make_unique<ShortcutRecorder>("shortcuts.lock", "Super+L",
                                                   controls.key("shortcuts.lock.edit"));
    made->with_default("Super+L").with_error_key(controls.key("shortcuts.lock.error"));
    ShortcutRecorder* recorder = made.get();
    Harness h(std::move(made));
    const mirn::toolkit::Point inside = Harness::centre(*recorder);

    auto node = recorder->accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->label, "Super+L");
    EXPECT_EQ(node->description, "Default: Super+L");
    // The default line adds kDefaultLineHeight below the recorder's own kHeight.
    EXPECT_EQ(recorder->get_rect().height(),
              ShortcutRecorder::kHeight + ShortcutRecorder::kDefaultLineHeight);
    EXPECT_EQ(recorder->tooltip_at(inside), std::nullopt);

    // Someone else writes the chord and raises the refusal: both show from the next sync.
    ASSERT_TRUE(controls.key("shortcuts.lock.edit").write_text("Super+K"));
    ASSERT_TRUE(controls.key("shortcuts.lock.error").write_bool(true));
    // Both writes show only after turn syncs the document into the recorder.
    h.turn();
    EXPECT_EQ(recorder->shortcut(), "Super+K");
    EXPECT_TRUE(recorder->is_refused());
    const auto tip = recorder->tooltip_at(inside);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text, "This shortcut was not taken");
    EXPECT_EQ(recorder->accessibility()->label, "Super+K");

    ASSERT_TRUE(controls.key("shortcuts.lock.error").write_bool(false));
    h.turn();
    EXPECT_FALSE(recorder->is_refused());
    EXPECT_EQ(recorder->tooltip_at(inside), std::nullopt);
}

// With a reason key, a refusal says why in the row itself, where the default stood; the default
// comes back once a chord is taken.
TEST(ShortcutRecorder, ARefusalSaysWhyInPlaceOfTheDefault) {
    collab::Document doc;
    const ControlDocument controls(doc);
    auto made = std::make_unique<ShortcutRecorder>("shortcuts.lock", "Super+L",
                                                   controls.key("shortcuts.lock.edit"));
    made->with_default("Super+L")
        .with_error_key(controls.key("shortcuts.lock.error"))
        .with_reason_key(controls.key("shortcuts.lock.reason"));
    ShortcutRecorder* recorder = made.get();
    Harness h(std::move(made));
    const mirn::toolkit::Point inside = Harness::centre(*recorder);

    const std::string why = "Used by Workspace overview";
    ASSERT_TRUE(controls.key("shortcuts.lock.reason").write_text(why));
    h.turn();
    // A reason left from before counts only while the refusal stands.
    EXPECT_EQ(recorder->refusal(), "");
    ASSERT_TRUE(controls.key("shortcuts.lock.error").write_bool(true));
    h.turn();
    // With the error raised, the stored reason becomes the refusal, the accessibility description
    // and the tooltip text together.
    EXPECT_EQ(recorder->refusal(), why);
    EXPECT_EQ(recorder->accessibility()->description, why);
    ASSERT_TRUE(recorder->tooltip_at(inside));
    EXPECT_EQ(recorder->tooltip_at(inside)->text, why);
    // The reason takes the default line's place, so the height stays kHeight plus
    // kDefaultLineHeight.
    EXPECT_EQ(recorder->get_rect().height(),
              ShortcutRecorder::kHeight + ShortcutRecorder::kDefaultLineHeight);

    ASSERT_TRUE(controls.key("shortcuts.lock.error").write_bool(false));
    h.turn();
    EXPECT_EQ(recorder->refusal(), "");
    // Clearing the error drops the refusal, and the description returns to the default line.
    EXPECT_EQ(recorder->accessibility()->description, "Default: Super+L");
}

}  // namespace
}  // namespace mirn::ui::controls
