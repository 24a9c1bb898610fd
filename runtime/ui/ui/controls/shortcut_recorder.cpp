/*
 * Records key chords as text and shows refusal feedback for them. A press inside the field, or a
 * Click action, arms it. While it is armed, `handle_event` turns the next non-modifier KeyPressed
 * into text with `shortcut_text`, stores it and writes it to the value source. `sync` takes text
 * written by others unless the field is armed, and re-reads the refusal from the error and reason
 * keys. `draw`, `tooltip` and `accessibility` all read the same `armed_`, `refused_` and
 * `refusal_` state and the `caption()` line.
 */
#include "ui/controls/shortcut_recorder.hpp"

#include <SDL_keyboard.h>

#include <algorithm>

#include "ui/controls/paint.hpp"

namespace mirn::ui::controls {
namespace {

// The field fills its row's width, with a fixed height that `with_default` and `with_reason_key`
// may enlarge for the caption line.
layout::Style recorder_style() {
    layout::Style style;
    style.height = layout::Dimension::points(ShortcutRecorder::kHeight);
    style.min_width = layout::Dimension::points(ShortcutRecorder::kMinWidth);
    style.width = layout::Dimension::percent(100.0);
    return style;
}

// Modifier keys pressed alone never make a shortcut, so the recorder keeps waiting for the key
// that completes the chord.
bool is_modifier(std::int32_t code) {
    switch (code) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
            return true;
        default:
            return false;
    }
}

// Display names for the keys the toolkit names itself. Other keys fall through to an empty name so
// the caller tries the character and then SDL.
std::string_view named_key(mirn::toolkit::Key key) {
    switch (key) {
        case mirn::toolkit::Key::Enter:
            return "Enter";
        case mirn::toolkit::Key::Escape:
            return "Escape";
        case mirn::toolkit::Key::Tab:
            return "Tab";
        case mirn::toolkit::Key::Backspace:
            return "Backspace";
        case mirn::toolkit::Key::Delete:
            return "Delete";
        case mirn::toolkit::Key::Space:
            return "Space";
        case mirn::toolkit::Key::Left:
            return "Left";
        case mirn::toolkit::Key::Right:
            return "Right";
        case mirn::toolkit::Key::Up:
            return "Up";
        case mirn::toolkit::Key::Down:
            return "Down";
        case mirn::toolkit::Key::Home:
            return "Home";
        case mirn::toolkit::Key::End:
            return "End";
        case mirn::toolkit::Key::PageUp:
            return "Page Up";
        case mirn::toolkit::Key::PageDown:
            return "Page Down";
        case mirn::toolkit::Key::Other:
            break;
    }
    return {};
}

}  // namespace

// Names are tried in this order: the toolkit's named key, then the printable character, then SDL's
// name for the key code.
std::optional<std::string> shortcut_text(const mirn::toolkit::KeyPressed& key) {
    // A bare Ctrl, Shift and so on gives no text, so an armed recorder stays armed.
    if (is_modifier(key.key_code)) return std::nullopt;
    std::string name(named_key(key.key));
    // Only printable ASCII from '!' to '~' is taken. Space is excluded because it already has the
    // name "Space".
    if (name.empty() && key.character >= U'!' && key.character < 0x7F) {
        char c = static_cast<char>(key.character);
        // Letters are upper-cased, so Ctrl with 'k' gives "Ctrl+K".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        name.assign(1, c);
    }
    // Keys with neither a toolkit name nor a printable character, such as function keys, take
    // SDL's name. If SDL has no name, the result stays empty and is refused below.
    if (name.empty() && key.key_code != 0) name = SDL_GetKeyName(key.key_code);
    if (name.empty()) return std::nullopt;
    std::string text;
    // The prefixes always come in this fixed order, whatever order the modifiers were pressed in.
    // Shift, then Ctrl, then 'k' gives "Ctrl+Shift+K".
    if (key.modifiers.control) text += "Ctrl+";
    if (key.modifiers.alt) text += "Alt+";
    if (key.modifiers.shift) text += "Shift+";
    if (key.modifiers.super) text += "Super+";
    return text + name;
}

ShortcutRecorder::ShortcutRecorder(std::string id, std::string shortcut,
                                   std::optional<DocumentKey> key)
    : Control(recorder_style()), id_(std::move(id)), shortcut_(std::move(shortcut)) {
    // Without a key, the recorder keeps its chord only locally and writes nowhere.
    if (key) source_ = ValueSource<std::string>(std::move(*key));
}

ShortcutRecorder& ShortcutRecorder::with_unavailable(bool unavailable) {
    unavailable_ = unavailable;
    return *this;
}

ShortcutRecorder& ShortcutRecorder::with_default(std::string chord) {
    default_ = std::move(chord);
    // The caption line is reserved when there is a default chord or a reason key, since either can
    // fill it. With both, the height is 32 + 18 = 50; with neither, it is 32.
    const bool caption_line = !default_.empty() || reason_key_.has_value();
    style_.height = layout::Dimension::points(kHeight + (caption_line ? kDefaultLineHeight : 0.0));
    return *this;
}

ShortcutRecorder& ShortcutRecorder::with_error_key(DocumentKey key) {
    error_key_ = std::move(key);
    read_refusal();
    return *this;
}

ShortcutRecorder& ShortcutRecorder::with_reason_key(DocumentKey key) {
    reason_key_ = std::move(key);
    // A reason key always reserves the caption line, whatever the default chord is.
    style_.height = layout::Dimension::points(kHeight + kDefaultLineHeight);
    read_refusal();
    return *this;
}

void ShortcutRecorder::read_refusal() {
    // The field counts as refused only with an error key that reads true. A missing or unreadable
    // value counts as not refused.
    refused_ = error_key_ && error_key_->read_bool().value_or(false);
    // The parse is `(refused_ && reason_key_) ? ... : ...`. A reason is read only while refused,
    // and is cleared otherwise.
    refusal_ = refused_ && reason_key_ ? reason_key_->read_text().value_or("") : std::string();
}

void ShortcutRecorder::dismiss_refusal() {
    if (!refused_) return;
    // False is written back so the next `read_refusal` in `sync` does not bring the refusal back.
    // The write's result is ignored.
    if (error_key_) (void)error_key_->write_bool(false);
    refused_ = false;
    refusal_.clear();
}

std::string ShortcutRecorder::caption() const {
    // A refusal takes the caption line from the default chord. With neither, the caption is empty
    // and nothing is drawn under the box.
    if (!refusal_.empty()) return refusal_;
    if (default_.empty()) return {};
    return std::string(kShortcutDefaultPrefix) + default_;
}

void ShortcutRecorder::sync(mirn::toolkit::SyncContext&) {
    // While armed, incoming text does not replace the chord the person is recording.
    if (auto text = source_.take_change(); text && !armed_) shortcut_ = std::move(*text);
    // The refusal is re-read at every sync, so an error key set after a recording is shown on the
    // next frame.
    read_refusal();
}

void ShortcutRecorder::draw(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Theme& theme = frame->mirn_theme();
    const draw::Rect bounds = paint::to_draw(rect_);
    // The box is always `kHeight` tall at the top of the rectangle. Any extra height below it
    // holds the caption.
    const draw::Rect box{bounds.x0, bounds.y0, bounds.x1, bounds.y0 + kHeight};
    // `armed_` is passed as "focused", so the accent outline marks recording, not keyboard focus.
    paint::field_box(*cairo, *frame, box, armed_, hovered());
    const text::TextStyle style{kTextSize * theme.text_scale};
    const double line = text::TextRenderer::line_height(style.size);
    const std::string_view shown = armed_ ? kShortcutPrompt : std::string_view(shortcut_);
    draw::Color color = armed_ ? theme.colors.text_muted : theme.colors.text;
    // The warning colour applies only while not armed, so the prompt stays muted even on a refused
    // shortcut.
    if ((unavailable_ || refused_) && !armed_) color = theme.colors.warning;
    // The text is centred vertically in the 32-high box: y0 + (32 − line) / 2.
    frame->text().draw(*cairo, shown, {box.x0 + kPaddingX, box.y0 + (box.height() - line) / 2.0},
                       style, color);
    if (const std::string line = caption(); !line.empty()) {
        const text::TextStyle small{kDefaultTextSize * theme.text_scale};
        const draw::Color tone = refusal_.empty() ? theme.colors.text_muted : theme.colors.warning;
        // Within the field's width: a longer text is cut, and read whole from the tooltip.
        frame->text().draw_line(*cairo, line, {box.x0 + kPaddingX, box.y1 + 2.0}, small, tone,
                                std::max(0.0, box.width() - kPaddingX));
    }
    // No ring is drawn while armed, because the accent outline already marks the field.
    if (focused_ && !armed_) paint::focus_ring(*cairo, *frame, box, theme.corner_radius);
}

mirn::toolkit::EventFlow ShortcutRecorder::handle_event(const mirn::toolkit::Event& event,
                                                        mirn::toolkit::EventContext& context) {
    // `track_pointer` updates hover state, and a change needs a repaint for the hover tint.
    if (track_pointer(event)) context.request_redraw();
    // A primary press inside the field takes focus and arms it, even when it is already armed.
    if (const auto* press = primary_press(event);
        press && mirn::toolkit::contains(rect_, press->position)) {
        context.request_focus(*this);
        armed_ = true;
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    // While not armed, only Escape on a shown refusal is handled. Every other event is left for
    // the row and window.
    if (!armed_) {
        // Escape on a refusal puts it away; the key is the row's then.
        const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event);
        // The refusal is put away only while focused and with no modifiers held, so a chord using
        // Escape is not swallowed.
        if (key != nullptr && refused_ && focused_ && key->key == mirn::toolkit::Key::Escape &&
            key->modifiers == mirn::toolkit::Modifiers{}) {
            dismiss_refusal();
            context.request_redraw();
            return mirn::toolkit::EventFlow::Consumed;
        }
        return mirn::toolkit::EventFlow::Ignored;
    }
    if (const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event)) {
        const mirn::toolkit::Modifiers& mods = key->modifiers;
        // Tab or Shift+Tab disarm the field and return Ignored so focus traversal still sees the
        // key. Ctrl, Alt or Super with Tab are recorded as chords instead.
        if (key->key == mirn::toolkit::Key::Tab && !mods.control && !mods.alt && !mods.super) {
            // Tab moves on, as everywhere else: the window's focus order takes it.
            armed_ = false;
            context.request_redraw();
            return mirn::toolkit::EventFlow::Ignored;
        }
        // Bare Escape cancels without changing `shortcut_`, and also clears any refusal.
        if (key->key == mirn::toolkit::Key::Escape && mods == mirn::toolkit::Modifiers{}) {
            armed_ = false;
            dismiss_refusal();
        } else if (auto text = shortcut_text(*key)) {
            shortcut_ = std::move(*text);
            armed_ = false;
            // The source is written after `shortcut_` is set, so both hold the same text.
            source_.write(shortcut_);
        }
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    // The keys of a combination type nothing while it is recorded.
    if (std::holds_alternative<mirn::toolkit::KeyReleased>(event) ||
        std::holds_alternative<mirn::toolkit::TextEntered>(event) ||
        std::holds_alternative<mirn::toolkit::TextComposing>(event)) {
        // While armed, releases and text input are consumed so the keys of the chord do not type
        // into another widget.
        return mirn::toolkit::EventFlow::Consumed;
    }
    return mirn::toolkit::EventFlow::Ignored;
}

void ShortcutRecorder::set_focus(bool focused) {
    focused_ = focused;
    // Gaining focus only records it. Losing focus disarms the field and puts away any refusal.
    if (focused) return;
    armed_ = false;
    dismiss_refusal();
}

std::optional<mirn::toolkit::CursorCode> ShortcutRecorder::cursor_at(
    mirn::toolkit::Point point) const {
    // The pointing hand is shown only over the field's rectangle.
    if (!mirn::toolkit::contains(rect_, point)) return std::nullopt;
    return mirn::toolkit::kCursorPointingHand;
}

std::optional<std::string_view> ShortcutRecorder::tooltip() const {
    // "Unavailable" outranks a refusal. A refusal with no known reason falls back to the generic
    // text.
    if (unavailable_) return kShortcutUnavailable;
    if (!refusal_.empty()) return refusal_;
    if (refused_) return kShortcutRefused;
    return std::nullopt;
}

std::optional<mirn::toolkit::AccessibilityNode> ShortcutRecorder::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::Button;
    // Named by what the shortcut does (its row); the chord, or the prompt while it records, is
    // its value.
    node.label = row_label().empty() ? shortcut_ : row_label();
    // The prompt is the value while armed, matching what `draw` shows.
    node.value = armed_ ? std::string(kShortcutPrompt) : shortcut_;
    if (!id_.empty()) node.id = id_;
    // The description follows the same precedence as the tooltip for unavailability, and otherwise
    // uses the caption line.
    if (unavailable_) {
        node.description = std::string(kShortcutUnavailable);
    } else if (std::string line = caption(); !line.empty()) {
        node.description = std::move(line);
    }
    node.bounds = rect_;
    node.focusable = true;
    node.focused = focused_;
    node.actions = {mirn::toolkit::WidgetAction::Click};
    return with_waiting(std::move(node));
}

bool ShortcutRecorder::perform_action(mirn::toolkit::WidgetAction action,
                                      const mirn::toolkit::ActionValue&,
                                      mirn::toolkit::ActionOrigin) {
    if (action != mirn::toolkit::WidgetAction::Click) return false;
    // A Click through accessibility arms the field but does not request focus or a redraw.
    armed_ = true;
    return true;
}

void ShortcutRecorder::set_input_modality(std::uint8_t modality) {
    input_modality_ = modality;
    // Modality 0 is the keyboard; any other value turns keyboard navigation off.
    set_keyboard_navigation(modality == 0);
}

}  // namespace mirn::ui::controls
