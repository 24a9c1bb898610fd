#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "secret/secret_buffer.hpp"
#include "toolkit/identities.hpp"
#include "ui/controls/clipboard.hpp"
#include "ui/controls/control.hpp"
#include "ui/controls/value_source.hpp"

namespace mirn::ui::text {
class TextRenderer;
}

namespace mirn::ui::controls {

// What a field holds, for the input method and assistive technology. The application's search
// field is `search`; masked fields are `secret`.
enum class InputKind : std::uint8_t { text = 0, search = 2, secret = 9 };

// A one-line text field. Typed and composed text arrives as text events (the input method's
// composition shows at the caret until committed); the caret moves by code point, Shift extends
// the selection, Ctrl+A selects all, Ctrl+C, Ctrl+X and Ctrl+V use the clipboard, and Enter
// marks the text for commit.
//
// A masked field keeps its text only in its external secret buffer and shows a bullet per code
// point: it never writes the text to a document, a cell, an action or the clipboard, and never
// answers it as state. UI thread only.
class TextInput final : public Control {
  public:
    static constexpr double kHeight = 32.0;
    static constexpr double kPaddingX = 10.0;
    static constexpr double kTextSize = 13.0;
    static constexpr double kLabelSize = 12.0;
    static constexpr double kLabelGap = 4.0;
    static constexpr std::uint64_t kNothingPending = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::string_view kBullet = "\u2022";
    // At most this much of the content is laid out at once, and the caret stays at least
    // kShownMargin bytes inside it (while there is more text that way). Either side of the
    // caret is then wider than any field.
    static constexpr std::size_t kShownBytes = 2048;
    static constexpr std::size_t kShownMargin = 512;

    // An empty field whose text stays in the widget until a source is given.
    TextInput();
    static std::unique_ptr<TextInput> local() { return std::make_unique<TextInput>(); }
    static std::unique_ptr<TextInput> from_state(mirn::toolkit::LocalState<std::string> cell);

    TextInput& with_id(std::string id);
    TextInput& with_placeholder(std::string placeholder);
    TextInput& with_label(std::string label);
    TextInput& with_kind(InputKind kind);
    TextInput& with_initial_value(std::string_view text);
    // Masks the field and keeps its text in `buffer` (the text already there is kept).
    TextInput& with_external_buffer(secret::SecretBuffer buffer);
    // Writes every change of the text under `key` (a masked field never does).
    TextInput& with_on_change_path(DocumentKey key);
    // Enter in the field presses the form's button too: writes true under `key`, as the
    // button bound to it does. For a form of one field, where Enter means "go".
    TextInput& submits_to(DocumentKey key);
    TextInput& with_clipboard(Clipboard& clipboard);
    TextInput& on_action(actions::ActionBinding<std::string> binding);

    void set_disabled(bool disabled) { disabled_ = disabled; }
    // What the typed text brought (a search's number of results), which a screen reader reads as
    // the field's description as it changes; empty: the placeholder's hint describes the field.
    void set_status(std::string status) { status_ = std::move(status); }
    bool is_masked() const { return buffer_.has_value(); }
    InputKind kind() const { return kind_; }
    // The text of an unmasked field; empty for a masked one.
    const std::string& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    // The selected byte range, ordered; empty when nothing is selected.
    std::pair<std::size_t, std::size_t> selection() const;
    std::string_view composition() const { return composition_.view(); }

    // Editing as the person does it; each answers whether the text or the caret changed.
    bool insert(std::string_view text);
    bool backspace();
    bool delete_forward();
    bool move_left(bool extend);
    bool move_right(bool extend);
    bool move_home(bool extend);
    bool move_end(bool extend);
    void select_all();
    bool copy() const;
    bool cut();
    bool paste();
    void set_composition(std::string_view text, std::size_t cursor);

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kTextInput.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kTextInput.widget_name;
    }
    void sync(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    mirn::toolkit::Size measure(mirn::toolkit::Size available) const override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    bool is_focusable() const override;
    void set_focus(bool focused) override;
    bool is_enabled() const override { return true; }
    std::optional<mirn::toolkit::CursorCode> cursor_at(mirn::toolkit::Point point) const override;
    bool wants_pointer_capture() const override { return selecting_; }
    mirn::toolkit::TextEntryDescriptor accepts_text_input() const override;
    std::optional<mirn::toolkit::Rect> ime_cursor_rect() const override;
    std::optional<std::uint8_t> input_kind() const override {
        return static_cast<std::uint8_t>(kind_);
    }
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue& value,
                        mirn::toolkit::ActionOrigin origin) override;
    bool needs_commit() const override { return commit_marker_ != kNothingPending; }
    void on_commit() override { commit_marker_ = kNothingPending; }
    void refresh_control_action_availability(
        const mirn::toolkit::ActionAvailability& availability) override {
        binding_.refresh(availability);
    }
    // Takes over the caret and selection of `before`, which held the keyboard with the same
    // text: this field replaces it in a page built anew, and the person's editing goes on where
    // it was rather than at the end.
    void carry_over(const TextInput& before);
    std::optional<std::string> get_state() const override;
    void set_state(std::string_view state) override;
    std::optional<mirn::toolkit::TextReview> text_review() const override;
    bool layout_needs_measure() const override;
    bool is_layout_dirty() const override { return layout_needs_measure(); }

    // The field's box, below its label.
    mirn::toolkit::Rect box() const;

  private:
    std::optional<std::string_view> own_id() const override;

    // Runs `f(std::string_view)` over the current content (the secret for a masked field).
    template <class F>
    decltype(auto) with_content(F&& f) const;
    // Replaces bytes [from, to) with `inserted` and puts the caret after it.
    void replace(std::size_t from, std::size_t to, std::string_view inserted);
    void set_caret(std::size_t caret, bool extend);
    void text_changed();
    // The part of the content that is laid out: all of it up to kShownBytes, else that many
    // bytes around the caret, so that a field holding pasted pages costs a frame no more than
    // one holding a line. `text` is that part as shown (a bullet per code point when masked).
    struct ShownPart {
        std::string text;
        std::size_t from = 0;  // content offsets of the part
        std::size_t to = 0;
    };
    ShownPart shown_part() const;
    // Moves the shown part when the caret came near its edge or left it; true when it moved.
    bool place_shown_part();
    // The offset in `part.text` of the content offset, clamped to the part.
    std::size_t shown_offset(const ShownPart& part, std::size_t offset) const;
    // The width of the shown text before the content offset.
    double display_width(std::size_t offset) const;
    std::size_t offset_at(double x) const;
    void keep_caret_visible();
    double text_left() const { return box().x0 + kPaddingX - scroll_; }
    mirn::toolkit::EventFlow handle_key(const mirn::toolkit::KeyPressed& key,
                                        mirn::toolkit::EventContext& context);

    std::string id_;
    std::string placeholder_;
    std::string label_;
    std::string status_;
    InputKind kind_ = InputKind::text;
    std::string text_;
    std::optional<secret::SecretBuffer> buffer_;
    ValueSource<std::string> source_;
    BindingSlot<std::string> binding_;
    Clipboard* clipboard_;
    const text::TextRenderer* renderer_ = nullptr;  // the engine's, from the last layout
    std::size_t cursor_ = 0;
    std::size_t anchor_ = 0;
    secret::SecretString composition_;
    std::size_t composition_cursor_ = 0;
    double scroll_ = 0.0;         // from the start of the shown part
    std::size_t shown_from_ = 0;  // content offset where the shown part starts
    double text_scale_ = 1.0;
    std::uint64_t revision_ = 0;
    std::uint64_t commit_marker_ = kNothingPending;
    std::optional<DocumentKey> submit_;
    bool disabled_ = false;
    bool focus_gained_ = false;
    bool selecting_ = false;
    bool label_changed_ = true;  // the label's line appeared, went or changed
    bool style_changed_ = true;  // the text scale or kind changed
};

}  // namespace mirn::ui::controls
