/*
 * Tests TextInput through the harness. It covers byte-wise caret moves and edits in multi-byte
 * text, IME composition, selection by keys, pointer and clipboard, and a masked field whose secret
 * stays in an external buffer. It also covers focus, cursor and measuring rules, how the
 * placeholder splits into an accessible name and description, following a state cell, and editing
 * inside very long text. InputPage wraps one field in a padded column, gives it a counting fake
 * clipboard and clicks it, so each test starts with the field focused. bound() ties the field to a
 * document key that stored() reads back.
 */
#include "ui/controls/text_input.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/harness.hpp"
#include "ui/widget/column.hpp"

namespace mirn::ui::controls {
namespace {

using mirn::toolkit::Key;
using testing::Harness;

// Keeps the last copied text and counts writes, so a test can paste from held and also prove that
// nothing was ever copied.
class FakeClipboard final : public Clipboard {
  public:
    void set_text(std::string_view text) override {
        held = std::string(text);
        ++writes;
    }
    secret::SecretString text() const override { return secret::SecretString(held); }

    std::string held;
    int writes = 0;
};

constexpr mirn::toolkit::Modifiers kShift{.shift = true};
constexpr mirn::toolkit::Modifiers kCtrl{.control = true};

struct InputPage {
    // Held by reference: bound() takes its key from this same document before the page exists, so
    // the caller's document must be passed in and outlive the page.
    collab::Document& doc;
    FakeClipboard clipboard;
    TextInput* input = nullptr;
    std::unique_ptr<Harness> h;

    InputPage(collab::Document& document, std::unique_ptr<TextInput> field) : doc(document) {
        field->with_clipboard(clipboard);
        input = field.get();
        auto column = std::make_unique<widget::Column>();
        column->with_padding(layout::Edges::all(20));
        column->push(std::move(field));
        h = std::make_unique<Harness>(std::move(column));
        h->click(*input);
    }
    static std::unique_ptr<TextInput> bound(collab::Document& doc) {
        auto field = TextInput::local();
        field->with_id("network.hotspot.name")
            .with_on_change_path(ControlDocument(doc).key("network.hotspot.name"))
            .with_placeholder("Hotspot name");
        return field;
    }
    std::optional<std::string> stored() {
        return ControlDocument(doc).key("network.hotspot.name").read_text();
    }
};

TEST(TextInput, TypingAndBackspaceKeepMultiByteTextWhole) {
    collab::Document doc;
    InputPage p(doc, InputPage::bound(doc));
    ASSERT_EQ(p.h->interaction().focus().focused(), p.input);
    struct Step {
        const char* name;
        std::function<void()> act;
        std::string text;
        std::size_t cursor;
    };
    // Cursor values are byte offsets. "Caf" is 3 bytes, the two-byte letter takes the caret to 5
    // and the four-byte emoji to 9, and one Backspace removes all 4 emoji bytes. Left from 5 skips
    // both letter bytes to 3, so the three-byte euro sign typed there ends at 6. "x\ny" typed at 0
    // inserts "xy" and leaves the caret at 2.
    const Step steps[] = {
        {"ascii", [&] { p.h->type("Caf"); }, "Caf", 3},
        {"two-byte letter", [&] { p.h->type("\xC3\xA9"); }, "Caf\xC3\xA9", 5},
        {"emoji", [&] { p.h->type("\xF0\x9F\x98\x80"); }, "Caf\xC3\xA9\xF0\x9F\x98\x80", 9},
        {"backspace removes the whole emoji", [&] { p.h->key(Key::Backspace); }, "Caf\xC3\xA9", 5},
        {"left steps over the two-byte letter", [&] { p.h->key(Key::Left); }, "Caf\xC3\xA9", 3},
        {"typing in the middle", [&] { p.h->type("\xE2\x82\xAC"); }, "Caf\xE2\x82\xAC\xC3\xA9", 6},
        {"delete removes the letter after the caret", [&] { p.h->key(Key::Delete); },
         "Caf\xE2\x82\xAC", 6},
        {"backspace removes the euro sign", [&] { p.h->key(Key::Backspace); }, "Caf", 3},
        {"home", [&] { p.h->key(Key::Home); }, "Caf", 0},
        {"backspace at the start does nothing", [&] { p.h->key(Key::Backspace); }, "Caf", 0},
        {"a line break typed in is dropped", [&] { p.h->type("x\ny"); }, "xyCaf", 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(p.input->text(), s.text);
        EXPECT_EQ(p.input->cursor(), s.cursor);
        EXPECT_EQ(p.stored(), s.text);
    }
}

TEST(TextInput, ImeCompositionShowsAtTheCaretUntilCommitted) {
    collab::Document doc;
    InputPage p(doc, InputPage::bound(doc));
    p.h->type("ab");
    const mirn::toolkit::Rect before = p.input->ime_cursor_rect().value();
    // Composing text is not committed: the text and the document stay "ab" until TextEntered
    // arrives, which appends the final text and empties the composition.
    p.h->compose("\xE3\x81\x8B", 3);  // a kana while composing
    EXPECT_EQ(p.input->composition(), "\xE3\x81\x8B");
    EXPECT_EQ(p.input->text(), "ab");  // nothing committed yet
    EXPECT_EQ(p.stored(), "ab");
    p.h->compose("\xE6\xBC\xA2", 3);
    p.h->send(mirn::toolkit::TextEntered{"\xE6\xBC\xA2"});
    EXPECT_EQ(p.input->composition(), "");
    EXPECT_EQ(p.input->text(), "ab\xE6\xBC\xA2");
    EXPECT_EQ(p.stored(), "ab\xE6\xBC\xA2");
    // The candidate window follows the caret, inside the field.
    const mirn::toolkit::Rect after = p.input->ime_cursor_rect().value();
    EXPECT_GT(after.x0, before.x0);
    EXPECT_GE(after.y0, p.input->box().y0);
    EXPECT_LE(after.y1, p.input->box().y1);
    const auto request = p.h->interaction().text_input();
    // While the field is focused, the interaction unit reports a non-zero descriptor and the
    // field's caret rect.
    EXPECT_NE(request.descriptor, 0U);
    EXPECT_EQ(request.caret, after);
    // Leaving the field drops an unfinished composition.
    p.h->compose("\xE3\x81\x8B", 3);
    p.h->interaction().focus().clear();
    EXPECT_EQ(p.input->composition(), "");
    EXPECT_EQ(p.input->ime_cursor_rect(), std::nullopt);
    EXPECT_EQ(p.h->interaction().text_input().descriptor, 0U);
}

TEST(TextInput, SelectionWithShiftAndTheClipboard) {
    collab::Document doc;
    InputPage p(doc, InputPage::bound(doc));
    p.h->type("h\xC3\xA9llo world");
    p.h->key(Key::Home);
    // Five Shift+Right steps cover five letters but six bytes, since the second letter takes two,
    // so the selection is {0, 6}.
    for (int i = 0; i < 5; ++i) p.h->key(Key::Right, kShift);
    EXPECT_EQ(p.input->selection(), (std::pair<std::size_t, std::size_t>{0, 6}));
    p.h->key(Key::Other, kCtrl, U'c');
    EXPECT_EQ(p.clipboard.held, "h\xC3\xA9llo");
    // Ctrl+X cuts those 6 bytes, leaving " world"; Ctrl+V at End then appends what Ctrl+C put in
    // the fake clipboard.
    p.h->key(Key::Other, kCtrl, U'x');
    EXPECT_EQ(p.input->text(), " world");
    p.h->key(Key::End);
    p.h->key(Key::Other, kCtrl, U'v');
    EXPECT_EQ(p.input->text(), " worldh\xC3\xA9llo");
    // Typing replaces a selection; Ctrl+A selects everything.
    p.h->key(Key::Other, kCtrl, U'a');
    p.h->type("new");
    EXPECT_EQ(p.input->text(), "new");
    EXPECT_EQ(p.stored(), "new");
    // Left without Shift collapses a selection to its start.
    p.h->key(Key::Left, kShift);
    p.h->key(Key::Left, kShift);
    p.h->key(Key::Left);
    EXPECT_EQ(p.input->cursor(), 1U);
    EXPECT_EQ(p.input->selection().first, p.input->selection().second);
    // Pasted line breaks are dropped.
    p.clipboard.held = "a\r\nb";
    p.h->key(Key::Other, kCtrl, U'v');
    // Pasting "a\r\nb" at caret 1 of "new" inserts just "ab", giving "nabew".
    EXPECT_EQ(p.input->text(), "nabew");
}

TEST(TextInput, PointerPlacesTheCaretAndDragSelects) {
    collab::Document doc;
    auto field = InputPage::bound(doc);
    field->with_initial_value("abcdef");
    InputPage p(doc, std::move(field));
    const mirn::toolkit::Rect box = p.input->box();
    const double y = (box.y0 + box.y1) / 2;
    // A press 2 points inside the left edge puts the caret at 0 and captures the pointer to the
    // field.
    p.h->press({box.x0 + 2, y});
    EXPECT_EQ(p.input->cursor(), 0U);
    EXPECT_EQ(p.h->interaction().capture().target(), p.input);
    // While captured, a move far outside the box still extends the selection, here to the end of
    // the 6-byte "abcdef"; the release frees the capture.
    p.h->move({box.x1 + 100, y + 80});  // outside: still selecting, to the end
    p.h->release({box.x1 + 100, y + 80});
    EXPECT_EQ(p.input->selection(), (std::pair<std::size_t, std::size_t>{0, 6}));
    EXPECT_EQ(p.h->interaction().capture().target(), nullptr);
    p.h->press({box.x0 + 2, y}, 2);
    EXPECT_EQ(p.input->selection(), (std::pair<std::size_t, std::size_t>{0, 6}));
}

TEST(TextInput, MaskedInputKeepsItsSecretInTheBufferOnly) {
    collab::Document doc;
    secret::SecretBuffer buffer;
    auto field = TextInput::local();
    field->with_id("network.wifi.password")
        .with_external_buffer(buffer)
        .with_on_change_path(ControlDocument(doc).key("network.wifi.password"));
    InputPage p(doc, std::move(field));
    // Backspace removes the last "s", so the buffer holds what was typed minus that byte, while
    // text() stays empty.
    p.h->type("p\xC3\xA4ss");
    p.h->key(Key::Backspace);
    p.h->type("w0rd");
    EXPECT_EQ(buffer.get().view(), "p\xC3\xA4sw0rd");
    EXPECT_EQ(p.input->text(), "");
    EXPECT_TRUE(p.input->is_masked());
    EXPECT_EQ(p.input->kind(), InputKind::secret);

    // Nothing of it reaches the document, the clipboard, the state or the accessibility tree.
    auto entry = doc.get(collab::ObjId::root(), "network.wifi.password");
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->has_value());
    p.h->key(Key::Other, kCtrl, U'a');
    p.h->key(Key::Other, kCtrl, U'c');
    p.h->key(Key::Other, kCtrl, U'x');
    // Copy and cut on a masked field leave the fake clipboard unwritten and the buffer unchanged.
    EXPECT_EQ(p.clipboard.writes, 0);
    EXPECT_EQ(buffer.get().view(), "p\xC3\xA4sw0rd");
    EXPECT_EQ(p.input->get_state(), std::nullopt);
    EXPECT_EQ(p.input->text_review(), std::nullopt);
    EXPECT_EQ(p.input->accessibility()->value, std::nullopt);
    // Even right after on_commit, Enter marks a commit again, yet the field hands out no control
    // invocation.
    p.input->on_commit();
    p.h->key(Key::Enter);
    EXPECT_TRUE(p.input->needs_commit());
    EXPECT_FALSE(p.input->take_control_invocation().has_value());

    // Pasting into it and clearing it go through the buffer.
    p.h->key(Key::End);
    p.clipboard.held = "!";
    p.h->key(Key::Other, kCtrl, U'v');
    // Paste at End appends "!" straight into the buffer, and Ctrl+A with Backspace empties it.
    EXPECT_EQ(buffer.get().view(), "p\xC3\xA4sw0rd!");
    p.h->key(Key::Other, kCtrl, U'a');
    p.h->key(Key::Backspace);
    EXPECT_TRUE(buffer.is_empty());

    // The pane hands the secret on and wipes the buffer while the caret is at its end.
    p.h->type("abc");
    // The buffer is emptied outside the field. After the turn, Backspace has nothing to remove,
    // and the buffer then holds only the typed "x", none of the earlier "abc".
    buffer.clear();
    p.h->turn();
    p.h->key(Key::Backspace);
    p.h->type("x");
    EXPECT_EQ(buffer.get().view(), "x");
    EXPECT_NE(p.h->interaction().text_input().descriptor & (1U << 16), 0U);
}

TEST(TextInput, FocusPointerShapeAndMeasureRules) {
    TextInput input;
    EXPECT_EQ(input.id(), "text_input");
    input.with_id("");
    EXPECT_EQ(input.id(), "text_input");
    EXPECT_TRUE(input.layout_needs_measure());  // never laid out
    EXPECT_TRUE(input.is_focusable());
    EXPECT_TRUE(input.is_enabled());

    collab::Document doc;
    InputPage p(doc, InputPage::bound(doc));
    const mirn::toolkit::Point inside = Harness::centre(*p.input);
    EXPECT_EQ(p.input->cursor_at(inside), mirn::toolkit::kCursorTextBeam);
    EXPECT_EQ(p.input->cursor_at({p.input->get_rect().x1, inside.y}), std::nullopt);
    EXPECT_FALSE(p.input->layout_needs_measure());
    p.input->with_label("Name");
    // Adding a label asks for a new measure; after one turn the field is measured again and stands
    // taller than kHeight.
    EXPECT_TRUE(p.input->layout_needs_measure());
    p.h->turn();
    EXPECT_FALSE(p.input->layout_needs_measure());
    EXPECT_GT(p.input->get_rect().height(), TextInput::kHeight);

    // Disabling takes away focus, the text-beam cursor and text input, yet is_enabled still
    // answers true.
    p.input->set_disabled(true);
    EXPECT_FALSE(p.input->is_focusable());
    EXPECT_EQ(p.input->cursor_at(inside), std::nullopt);
    EXPECT_EQ(p.input->accepts_text_input(), 0U);
    EXPECT_TRUE(p.input->is_enabled());

    // Enter marks a commit until the loop takes it.
    p.input->set_disabled(false);
    EXPECT_FALSE(p.input->needs_commit());
    p.h->key(Key::Enter);
    EXPECT_TRUE(p.input->needs_commit());
    p.input->on_commit();
    EXPECT_FALSE(p.input->needs_commit());
}

TEST(TextInput, APlaceholderNamesTheFieldAndItsHintDescribesIt) {
    struct Case {
        const char* placeholder;
        const char* row;
        const char* name;
        std::optional<std::string> description;
    };
    const Case cases[] = {
        {"Address/prefix \u00b7 e.g. 192.0.2.10/24", "", "Address/prefix", "e.g. 192.0.2.10/24"},
        {"Password \u00b7 at least 8 characters", "", "Password", "at least 8 characters"},
        {"Gateway", "", "Gateway", std::nullopt},
        {"Search settings", "Search", "Search", "Search settings"},
    };
    for (const Case& c : cases) {
        TextInput field;
        field.with_placeholder(c.placeholder);
        field.set_row_label(c.row);
        const auto node = field.accessibility();
        EXPECT_EQ(node->label, c.name) << c.placeholder;
        EXPECT_EQ(node->description, c.description) << c.placeholder;
    }
    // What the typed text brought takes the hint's place while there is some.
    TextInput search;
    search.with_placeholder("Search settings");
    search.set_status("3 results");
    EXPECT_EQ(search.accessibility()->description, "3 results");
    // An empty status clears the description; with no row label and no separator, nothing takes
    // its place.
    search.set_status("");
    EXPECT_EQ(search.accessibility()->description, std::nullopt);
}

TEST(TextInput, FollowsItsCellWhileNotBeingEdited) {
    // The field starts from the cell's "wi" and writes each edit back, so typing "fi" leaves
    // "wifi" in the cell.
    auto cell = mirn::toolkit::LocalState<std::string>::create("wi");
    auto field = TextInput::from_state(cell);
    field->with_kind(InputKind::search).with_placeholder("Search settings");
    TextInput* input = field.get();
    Harness h(std::move(field));
    EXPECT_EQ(input->text(), "wi");
    h.click(*input);
    h.type("fi");
    EXPECT_EQ(cell.get(), "wifi");
    EXPECT_EQ((input->accepts_text_input() >> 8) & 0xFF, 2U);
    cell.publish("typed elsewhere");
    h.turn();
    EXPECT_EQ(input->text(), "wifi");  // the person's editing wins while focused
    h.interaction().focus().clear();
    // Once focus is cleared, the next published value replaces the text on the following turn.
    cell.publish("bluetooth");
    h.turn();
    EXPECT_EQ(input->text(), "bluetooth");
}

// Pages of pasted text: the field lays out only the part around the caret, and every edit and
// pointer press still lands where the person sees it, at either end and in the middle.
TEST(HostileInput, AFieldHoldingPagesOfTextEditsAroundTheCaret) {
    struct Case {
        const char* name;
        std::string unit;  // repeated to fill the field
    };
    const Case cases[] = {
        {"ascii", "abcdefghij"},
        {"two- and three-byte letters", "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        while (text.size() < 200'000) text += c.unit;
        collab::Document doc;
        auto field = InputPage::bound(doc);
        field->with_initial_value(text);
        InputPage p(doc, std::move(field));
        const mirn::toolkit::Rect box = p.input->box();
        const double y = (box.y0 + box.y1) / 2;
        const double left = box.x0 + TextInput::kPaddingX;
        const double right = box.x1 - TextInput::kPaddingX - 1;

        p.h->key(Key::End);
        ASSERT_EQ(p.input->cursor(), text.size());
        p.h->press({right, y});
        p.h->release({right, y});
        // From End, a press at the right lands within 8 bytes of the end, and one at the left
        // lands earlier, but less than kShownBytes back.
        EXPECT_GE(p.input->cursor() + 8, text.size()) << "the end shows at the right";
        p.h->press({left, y});
        p.h->release({left, y});
        const std::size_t first_shown = p.input->cursor();
        EXPECT_LT(first_shown, text.size() - 8) << "the left shows earlier text";
        EXPECT_GT(first_shown + TextInput::kShownBytes, text.size()) << "but not far earlier";

        p.h->key(Key::Home);
        p.h->press({right, y});
        p.h->release({right, y});
        // From Home, the right press lands past byte 8 but before kShownBytes, and the left press
        // lands exactly at 0.
        EXPECT_GT(p.input->cursor(), 8U) << "from the start, the right shows later text";
        EXPECT_LT(p.input->cursor(), TextInput::kShownBytes);
        p.h->press({left, y});
        p.h->release({left, y});
        EXPECT_EQ(p.input->cursor(), 0U);

        // Stepping far into the text and typing there changes exactly that place.
        p.h->key(Key::Home);
        // Each Right steps one letter: 2000 steps reach byte 2000 in the ascii text, but byte 5000
        // in the other, where two letters take five bytes.
        for (int i = 0; i < 2000; ++i) p.h->key(Key::Right);
        const std::size_t middle = p.input->cursor();
        p.h->type("X");
        EXPECT_EQ(p.input->text().size(), text.size() + 1);
        EXPECT_EQ(p.input->text().substr(middle, 1), "X");
        p.h->press({left, y});
        p.h->release({left, y});
        // After the edit, a left-edge press lands at or before the X and within kShownBytes of it,
        // so the laid-out part followed the caret.
        EXPECT_LT(p.input->cursor(), middle + 1);
        EXPECT_GT(p.input->cursor() + TextInput::kShownBytes, middle) << "near the caret";
        EXPECT_EQ(p.stored(), p.input->text()) << "the whole text is kept";
    }
}

}  // namespace
}  // namespace mirn::ui::controls
