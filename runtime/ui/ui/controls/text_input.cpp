/*
 * Implements a one-line text field whose content lives either in a plain string or, when masked,
 * in an external secret buffer, with every read going through with_content so both stores share
 * one code path. Edits funnel into replace, which puts the caret after the inserted bytes and
 * calls text_changed; that bumps the revision, writes unmasked text to its source and calls
 * keep_caret_visible. keep_caret_visible first slides the shown part, a window of at most
 * kShownBytes around the caret, and then sets scroll_ so the caret's pixel position lies inside
 * the padded box. build_layout stores the session's text renderer, and until then width queries
 * answer zero or the current caret. Pointer presses focus and place the caret, drags extend the
 * selection under pointer capture, and key, text and composition events feed handle_key, insert
 * and set_composition.
 */
#include "ui/controls/text_input.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/controls/paint.hpp"
#include "ui/controls/utf8_text.hpp"
#include "ui/layout/session.hpp"
#include "ui/text/text_renderer.hpp"

namespace mirn::ui::controls {
namespace {

// An all-zero rect stands for a field that has not been laid out yet, so layout_needs_measure asks
// for a measure then.
bool input_never_laid_out(const mirn::toolkit::Rect& r) {
    return r.x0 == 0.0 && r.y0 == 0.0 && r.x1 == 0.0 && r.y1 == 0.0;
}

// The code point boundary at or before `offset`, found by stepping back over continuation bytes
// (the content is well-formed: every line a field takes is cleaned first).
std::size_t boundary_at_or_before(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    // Offsets 0 and the end are always boundaries; otherwise it steps back while the byte has the
    // form 10xxxxxx. For example, in a two-byte character at bytes 0 and 1, offset 1 steps back to
    // 0.
    while (offset > 0 && offset < text.size() &&
           (static_cast<unsigned char>(text[offset]) & 0xC0U) == 0x80U) {
        --offset;
    }
    return offset;
}

// The height of the label line above the box: zero without a label, else the scaled label line
// height plus the gap. build_layout and measure both add it to kHeight, so the two agree.
double label_room(const std::string& label, double text_scale) {
    if (label.empty()) return 0.0;
    return text::TextRenderer::line_height(TextInput::kLabelSize * text_scale) +
           TextInput::kLabelGap;
}

}  // namespace

template <class F>
decltype(auto) TextInput::with_content(F&& f) const {
    // For a masked field the secret is copied into a local that is destroyed on return, so f's
    // result must not point into the view it was given; callers return sizes, flags or an owned
    // ShownPart.
    if (buffer_) {
        const secret::SecretString secret = buffer_->get();
        return f(secret.view());
    }
    return f(std::string_view(text_));
}

// Starting from the system clipboard lets copy and paste work without with_clipboard. The style
// fills the parent's width with an 80-point floor; build_layout later adds the label's room to the
// height.
TextInput::TextInput() : Control({}), clipboard_(&system_clipboard()) {
    style_.height = layout::Dimension::points(kHeight);
    style_.min_width = layout::Dimension::points(80.0);
    style_.width = layout::Dimension::percent(100.0);
}

std::unique_ptr<TextInput> TextInput::from_state(mirn::toolkit::LocalState<std::string> cell) {
    auto input = std::make_unique<TextInput>();
    input->source_ = ValueSource<std::string>(std::move(cell));
    // A value already stored in the cell becomes the initial text, with the caret at its end.
    if (auto stored = input->source_.take_change()) input->with_initial_value(*stored);
    return input;
}

TextInput& TextInput::with_id(std::string id) {
    id_ = std::move(id);
    return *this;
}

TextInput& TextInput::with_placeholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    return *this;
}

TextInput& TextInput::with_label(std::string label) {
    // The flag is set only when the label differs, so an unchanged label triggers no new measure.
    if (label != label_) label_changed_ = true;
    label_ = std::move(label);
    return *this;
}

TextInput& TextInput::with_kind(InputKind kind) {
    if (kind != kind_) style_changed_ = true;
    kind_ = kind;
    return *this;
}

TextInput& TextInput::with_initial_value(std::string_view text) {
    // The text is cleaned on the way in, and the caret and anchor both go to the end, leaving no
    // selection. text_changed is not called, so the revision stays and nothing is written to the
    // source.
    if (buffer_) {
        secret::SecretString clean;
        append_line(text, clean);
        buffer_->set(std::move(clean));
    } else {
        text_ = sanitize_line(text);
    }
    cursor_ = anchor_ = with_content([](std::string_view t) { return t.size(); });
    return *this;
}

TextInput& TextInput::with_external_buffer(secret::SecretBuffer buffer) {
    // Existing buffer content is kept. text_ is cleared so no plain copy remains, and the caret
    // goes to the buffer's end.
    buffer_ = std::move(buffer);
    kind_ = InputKind::secret;
    text_.clear();
    cursor_ = anchor_ = buffer_->size();
    return *this;
}

TextInput& TextInput::submits_to(DocumentKey key) {
    submit_ = std::move(key);
    return *this;
}

TextInput& TextInput::with_on_change_path(DocumentKey key) {
    source_ = ValueSource<std::string>(std::move(key));
    // A stored value becomes the text only for an unmasked field; a masked field leaves its buffer
    // as it is.
    if (auto stored = source_.take_change(); stored && !buffer_) with_initial_value(*stored);
    return *this;
}

TextInput& TextInput::with_clipboard(Clipboard& clipboard) {
    clipboard_ = &clipboard;
    return *this;
}

TextInput& TextInput::on_action(actions::ActionBinding<std::string> binding) {
    binding_.install(std::move(binding));
    return *this;
}

std::optional<std::string_view> TextInput::own_id() const {
    return mirn::toolkit::id_text_or(id_, mirn::toolkit::kTextInputDefaultId);
}

std::pair<std::size_t, std::size_t> TextInput::selection() const {
    // The pair is ordered whatever the drag direction: anchor 5 and cursor 2 give {2, 5}.
    return {std::min(cursor_, anchor_), std::max(cursor_, anchor_)};
}

// Callers pass an ordered pair of code point boundaries inside the content. For example, "abcd"
// with from 1, to 3 and "X" becomes "aXd", with caret and anchor at 2.
void TextInput::replace(std::size_t from, std::size_t to, std::string_view inserted) {
    if (buffer_) {
        buffer_->edit([&](secret::SecretString& s) {
            s.erase(from, to - from);
            s.insert(from, inserted);
        });
    } else {
        text_.replace(from, to - from, inserted);
    }
    cursor_ = anchor_ = from + inserted.size();
    text_changed();
}

void TextInput::text_changed() {
    // revision_ counts edits; Enter copies it into commit_marker_ to mark a commit as pending.
    ++revision_;
    note_interaction();
    // A masked field's text goes nowhere but its buffer.
    if (!buffer_) source_.write(text_);
    keep_caret_visible();
}

void TextInput::set_caret(std::size_t caret, bool extend) {
    // Without extend the anchor follows the caret and the selection collapses; with extend the
    // anchor stays where the selection began.
    cursor_ = caret;
    if (!extend) anchor_ = caret;
    keep_caret_visible();
}

bool TextInput::insert(std::string_view text) {
    const auto [from, to] = selection();
    if (buffer_) {
        secret::SecretString clean;
        append_line(text, clean);
        // False only when nothing is left to insert and nothing is selected. With a selection,
        // text that cleans to nothing still deletes it: selection [2, 5) becomes an empty range at
        // 2.
        if (clean.empty() && from == to) return false;
        replace(from, to, clean.view());
        return true;
    }
    const std::string clean = sanitize_line(text);
    if (clean.empty() && from == to) return false;
    replace(from, to, clean);
    return true;
}

bool TextInput::backspace() {
    const auto [from, to] = selection();
    if (from != to) {
        replace(from, to, {});
        return true;
    }
    if (cursor_ == 0) return false;
    // previous_boundary steps back one code point, so a multibyte character is removed whole.
    const std::size_t previous =
        with_content([&](std::string_view t) { return previous_boundary(t, cursor_); });
    replace(previous, cursor_, {});
    return true;
}

bool TextInput::delete_forward() {
    const auto [from, to] = selection();
    if (from != to) {
        replace(from, to, {});
        return true;
    }
    const std::size_t next =
        with_content([&](std::string_view t) { return next_boundary(t, cursor_); });
    // At the end of the text next_boundary returns the caret itself, so nothing is deleted.
    if (next == cursor_) return false;
    replace(cursor_, next, {});
    return true;
}

bool TextInput::move_left(bool extend) {
    const auto [from, to] = selection();
    // With a selection and no Shift, Left only collapses to the selection's start; it does not
    // also move a code point.
    if (from != to && !extend) {
        set_caret(from, false);
        return true;
    }
    if (cursor_ == 0) return false;
    set_caret(with_content([&](std::string_view t) { return previous_boundary(t, cursor_); }),
              extend);
    return true;
}

bool TextInput::move_right(bool extend) {
    const auto [from, to] = selection();
    // Likewise Right collapses to the selection's end.
    if (from != to && !extend) {
        set_caret(to, false);
        return true;
    }
    const std::size_t next =
        with_content([&](std::string_view t) { return next_boundary(t, cursor_); });
    if (next == cursor_) return false;
    set_caret(next, extend);
    return true;
}

bool TextInput::move_home(bool extend) {
    // Reports no change only when nothing would move. Cursor 0 with anchor 4 and no Shift still
    // collapses the anchor to 0 and returns true.
    if (cursor_ == 0 && (extend || anchor_ == 0)) return false;
    set_caret(0, extend);
    return true;
}

bool TextInput::move_end(bool extend) {
    const std::size_t end = with_content([](std::string_view t) { return t.size(); });
    if (cursor_ == end && (extend || anchor_ == end)) return false;
    set_caret(end, extend);
    return true;
}

void TextInput::select_all() {
    // The caret ends at the end, so keep_caret_visible scrolls to the text's end.
    anchor_ = 0;
    cursor_ = with_content([](std::string_view t) { return t.size(); });
    keep_caret_visible();
}

bool TextInput::copy() const {
    const auto [from, to] = selection();
    // A secret never leaves its buffer, not even for the clipboard.
    if (buffer_ || from == to) return false;
    // The selection is a byte range of text_; the masked case has already returned.
    clipboard_->set_text(std::string_view(text_).substr(from, to - from));
    return true;
}

bool TextInput::cut() {
    // Nothing is deleted unless the copy happened, so a masked field or an empty selection cuts
    // nothing.
    if (!copy()) return false;
    const auto [from, to] = selection();
    replace(from, to, {});
    return true;
}

bool TextInput::paste() {
    // The pasted text is held as a SecretString, and insert cleans it as it would typed text; an
    // empty clipboard changes nothing.
    const secret::SecretString pasted = clipboard_->text();
    if (pasted.empty()) return false;
    return insert(pasted.view());
}

void TextInput::set_composition(std::string_view text, std::size_t cursor) {
    // Wiping storage whatever the field: a masked field's composition is part of its secret.
    secret::SecretString clean;
    append_line(text, clean);
    composition_ = std::move(clean);
    // The input method's cursor is passed through floor_boundary over the cleaned composition
    // before it is stored.
    composition_cursor_ = floor_boundary(composition_.view(), cursor);
}

// from is shown_from_ clamped to the content and snapped back to a boundary; to is kShownBytes
// further on, snapped back, when more than that remains, else the end. With 5000 bytes and
// shown_from_ 1000, the part is about [1000, 3048).
TextInput::ShownPart TextInput::shown_part() const {
    return with_content([&](std::string_view t) {
        ShownPart part;
        part.from = boundary_at_or_before(t, std::min(shown_from_, t.size()));
        part.to = t.size() - part.from > kShownBytes
                      ? boundary_at_or_before(t, part.from + kShownBytes)
                      : t.size();
        const std::string_view content = t.substr(part.from, part.to - part.from);
        if (!buffer_) {
            part.text = content;
        } else {
            const std::size_t count = code_points(content);
            part.text.reserve(count * kBullet.size());
            for (std::size_t i = 0; i < count; ++i) part.text += kBullet;
        }
        return part;
    });
}

bool TextInput::place_shown_part() {
    return with_content([&](std::string_view t) {
        // Content that fits in kShownBytes is shown whole; the result is true only if the part had
        // started elsewhere.
        if (t.size() <= kShownBytes) return std::exchange(shown_from_, 0) != 0;
        const std::size_t from = std::min(shown_from_, t.size());
        const std::size_t to = std::min(t.size(), from + kShownBytes);
        const bool inside = cursor_ >= from && cursor_ <= to;
        const bool near_start = from > 0 && cursor_ < from + kShownMargin;
        const bool near_end = to < t.size() && cursor_ + kShownMargin > to;
        // The part stays put while the caret is inside it and not within kShownMargin of an edge
        // that has more text beyond. With 10000 bytes, part [0, 2048) and caret 1800, 1800 + 512
        // passes 2048, so the part moves.
        if (inside && !near_start && !near_end) return false;
        // The caret goes to the middle of the new part, or as near as the text's ends allow.
        const std::size_t centred = cursor_ > kShownBytes / 2 ? cursor_ - kShownBytes / 2 : 0;
        const std::size_t start =
            boundary_at_or_before(t, std::min(centred, t.size() - kShownBytes));
        return std::exchange(shown_from_, start) != start;
    });
}

std::size_t TextInput::shown_offset(const ShownPart& part, std::size_t offset) const {
    offset = std::clamp(offset, part.from, part.to);
    // Unmasked, the shown text is the content itself, so the offset is just relative to the part.
    if (!buffer_) return offset - part.from;
    // Masked, each code point shows as one bullet, so the offset is the count of code points
    // before it times the bullet's byte length; three code points give 3 * kBullet.size().
    const std::size_t before = with_content(
        [&](std::string_view t) { return code_points(t.substr(part.from, offset - part.from)); });
    return before * kBullet.size();
}

double TextInput::display_width(std::size_t offset) const {
    // Before any layout there is no renderer and the width is zero. Offsets outside the shown part
    // are clamped to its edges by shown_offset.
    if (renderer_ == nullptr) return 0.0;
    const ShownPart part = shown_part();
    const std::string_view prefix =
        std::string_view(part.text).substr(0, shown_offset(part, offset));
    return renderer_->measure(prefix, {kTextSize * text_scale_}).width;
}

std::size_t TextInput::offset_at(double x) const {
    // Without a renderer a click keeps the current caret.
    if (renderer_ == nullptr) return cursor_;
    const ShownPart part = shown_part();
    // The code point boundaries of the shown part; their caret positions grow left to right.
    std::vector<std::size_t> stops;
    with_content([&](std::string_view t) {
        // The stops run from part.from to part.to inclusive, so there is always at least one and
        // stops.size() - 1 is a valid index.
        for (std::size_t at = part.from;; at = next_boundary(t, at)) {
            stops.push_back(at);
            if (at >= part.to) break;
        }
    });
    // text_left already subtracts scroll_, so target is measured from the start of the shown text.
    const double target = x - text_left();
    const auto width = [&](std::size_t i) {
        const std::string_view prefix =
            std::string_view(part.text).substr(0, shown_offset(part, stops[i]));
        return renderer_->measure(prefix, {kTextSize * text_scale_}).width;
    };
    // The first stop at or right of x, then the nearer of it and the one before (the earlier
    // on a tie).
    std::size_t low = 0;
    std::size_t high = stops.size() - 1;
    // The binary search relies on prefix widths never shrinking as the stop grows.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (width(middle) < target) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // For example, stop widths 0, 7 and 14 with a target of 9: the search stops at index 2, and
    // since |7 - 9| is at most |14 - 9|, stop 1 wins.
    if (low > 0 && std::abs(width(low - 1) - target) <= std::abs(width(low) - target)) {
        return stops[low - 1];
    }
    return stops[low];
}

void TextInput::keep_caret_visible() {
    // The part is placed first, because display_width measures only within it.
    const bool moved = place_shown_part();
    const double inner = box().width() - 2 * kPaddingX;
    // Before layout the box has no width, so only the shown part is updated.
    if (renderer_ == nullptr || inner <= 0.0) return;
    const double caret = display_width(cursor_);
    const double full = display_width(with_content([](std::string_view t) { return t.size(); }));
    // A part that moved starts a new scroll: the caret shows mid-field.
    if (moved) scroll_ = caret - inner / 2.0;
    // For example, inner 200 with the caret at 350 and scroll 0 gives scroll 150, putting the
    // caret at the right edge.
    if (caret - scroll_ > inner) scroll_ = caret - inner;
    if (caret - scroll_ < 0.0) scroll_ = caret;
    // No empty room after the text while it could still fill the field.
    scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, full - inner));
}

mirn::toolkit::Rect TextInput::box() const {
    // The box is the bottom kHeight of the rect; the label's room lies above it.
    return {rect_.x0, rect_.y1 - kHeight, rect_.x1, rect_.y1};
}

void TextInput::sync(mirn::toolkit::SyncContext&) {
    if (buffer_) {
        // The owner may have wiped the buffer (handing the secret on): keep the caret inside.
        const std::size_t size = buffer_->size();
        // Clamping both ends keeps the selection inside a buffer that shrank.
        cursor_ = std::min(cursor_, size);
        anchor_ = std::min(anchor_, size);
    }
    // The person's own typing wins over a value arriving while the field has focus.
    if (auto stored = source_.take_change(); stored && !focused_ && !buffer_) {
        text_ = sanitize_line(*stored);
        cursor_ = anchor_ = text_.size();
        keep_caret_visible();
    }
    // A pointer press clears focus_gained_ after asking for focus, so a clicked caret is not moved
    // to the end here.
    if (focus_gained_) {
        // Focus that arrived from the keyboard puts the caret at the end.
        focus_gained_ = false;
        set_caret(with_content([](std::string_view t) { return t.size(); }), false);
    }
}

mirn::toolkit::LayoutNode TextInput::build_layout(mirn::toolkit::LayoutContext& context) {
    layout::Session* session = layout::Session::find(context);
    // Without a session no node is built and the previous renderer stays in use.
    if (session == nullptr) return {};
    renderer_ = &session->text();
    // A new text scale changes both line heights, so the field asks to be measured again.
    if (session->theme().text_scale != text_scale_) style_changed_ = true;
    text_scale_ = session->theme().text_scale;
    layout::Style style = style_;
    style.height = layout::Dimension::points(kHeight + label_room(label_, text_scale_));
    node_ = session->add_node(style);
    session->register_widget(node_, *this);
    return node_;
}

mirn::toolkit::Size TextInput::measure(mirn::toolkit::Size available) const {
    return {available.width, kHeight + label_room(label_, text_scale_)};
}

void TextInput::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                             mirn::toolkit::Point origin) {
    // Layout clears both dirty flags, and the caret is placed again because the box width may have
    // changed.
    Control::apply_layout(layout, origin);
    label_changed_ = false;
    style_changed_ = false;
    keep_caret_visible();
}

bool TextInput::layout_needs_measure() const {
    return input_never_laid_out(rect_) || label_changed_ || style_changed_;
}

void TextInput::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    draw::CairoCanvas* cairo = draw::cairo_of(canvas);
    const render::FrameContext* frame = render::FrameContext::find(context);
    // Drawing needs both a cairo canvas and a frame; without either nothing is drawn.
    if (cairo == nullptr || frame == nullptr) return;
    const theme::Theme& theme = frame->mirn_theme();
    const text::TextRenderer& renderer = frame->text();
    const bool editable = is_focusable();
    if (!label_.empty()) {
        renderer.draw(*cairo, label_, {rect_.x0, rect_.y0}, {kLabelSize * text_scale_},
                      theme.colors.text_muted);
    }
    const draw::Rect field = paint::to_draw(box());
    // A field that cannot take focus is drawn faded; the matching pop_alpha comes after the clip
    // is popped.
    if (!editable) cairo->push_alpha(paint::kDisabledAlpha, field);
    paint::field_box(*cairo, *frame, field, focused_, editable && hovered());

    const text::TextStyle style{kTextSize * text_scale_};
    const double line = text::TextRenderer::line_height(style.size);
    const double top = field.y0 + (field.height() - line) / 2.0;
    const double left = field.x0 + kPaddingX - scroll_;
    cairo->push();
    // The clip is inset by half the padding, so scrolled text is cut just inside the border.
    cairo->clip(field.inset(kPaddingX / 2.0, 1.0));
    const ShownPart part = shown_part();
    const std::string& shown = part.text;
    const bool empty = shown.empty() && composition_.empty();
    // The placeholder shows only when both the shown text and the composition are empty, and it
    // ignores scrolling.
    if (empty && !placeholder_.empty()) {
        renderer.draw(*cairo, placeholder_, {field.x0 + kPaddingX, top}, style,
                      theme.colors.text_muted);
    }
    const auto width_of = [&](std::string_view prefix) {
        return renderer.measure(prefix, style).width;
    };
    const auto [from, to] = selection();
    // The highlight is drawn only while focused; losing focus collapses the selection anyway.
    if (focused_ && from != to) {
        const double x0 =
            left + width_of(std::string_view(shown).substr(0, shown_offset(part, from)));
        const double x1 =
            left + width_of(std::string_view(shown).substr(0, shown_offset(part, to)));
        cairo->fill_rect(draw::Rect{x0, top, x1, top + line},
                         theme.colors.accent.with_alpha(0.35F));
    }
    // The composition sits at the caret, underlined, splitting the text there.
    const std::size_t split = shown_offset(part, cursor_);
    const std::string_view head = std::string_view(shown).substr(0, split);
    const std::string_view tail = std::string_view(shown).substr(split);
    std::string composing;
    if (!buffer_) {
        composing = composition_.view();
    } else {
        for (std::size_t i = code_points(composition_.view()); i > 0; --i) composing += kBullet;
    }
    // The tail is shifted right by the composition's width, so the preedit never overlaps the text
    // after the caret.
    const double head_width = width_of(head);
    const double composing_width = width_of(composing);
    renderer.draw(*cairo, head, {left, top}, style, theme.colors.text);
    if (!composing.empty()) {
        renderer.draw(*cairo, composing, {left + head_width, top}, style, theme.colors.text);
        cairo->fill_rect(draw::Rect{left + head_width, top + line - 1.5,
                                    left + head_width + composing_width, top + line - 0.5},
                         theme.colors.text);
    }
    renderer.draw(*cairo, tail, {left + head_width + composing_width, top}, style,
                  theme.colors.text);
    if (focused_) {
        double caret = left + head_width;
        if (!composing.empty()) {
            // Masked, the composition cursor is turned into bullet bytes: two code points before
            // it give 2 * kBullet.size().
            const std::size_t in_composition =
                buffer_ ? code_points(composition_.view().substr(0, composition_cursor_)) *
                              kBullet.size()
                        : composition_cursor_;
            caret += width_of(std::string_view(composing).substr(0, in_composition));
        }
        cairo->fill_rect(draw::Rect{caret, top, caret + 1.5, top + line}, theme.colors.accent);
    }
    cairo->pop();
    if (!editable) cairo->pop_alpha();
}

mirn::toolkit::EventFlow TextInput::handle_key(const mirn::toolkit::KeyPressed& key,
                                               mirn::toolkit::EventContext& context) {
    const bool shift = key.modifiers.shift;
    const bool control = key.modifiers.control;
    // changed starts true, so Enter and Escape always redraw.
    bool changed = true;
    switch (key.key) {
        case mirn::toolkit::Key::Backspace:
            changed = backspace();
            break;
        case mirn::toolkit::Key::Delete:
            changed = delete_forward();
            break;
        case mirn::toolkit::Key::Left:
            changed = move_left(shift);
            break;
        case mirn::toolkit::Key::Right:
            changed = move_right(shift);
            break;
        case mirn::toolkit::Key::Home:
            changed = move_home(shift);
            break;
        case mirn::toolkit::Key::End:
            changed = move_end(shift);
            break;
        case mirn::toolkit::Key::Enter:
            // commit_marker_ makes needs_commit true until on_commit. A masked field never queues
            // its text to the action binding.
            commit_marker_ = revision_;
            if (!buffer_) binding_.queue(text_, invocations());
            if (submit_) (void)submit_->write_bool(true);
            break;
        case mirn::toolkit::Key::Escape: {
            const auto [from, to] = selection();
            // With nothing selected, Escape is left to the window; otherwise it only collapses the
            // selection to the caret.
            if (from == to) return mirn::toolkit::EventFlow::Ignored;
            anchor_ = cursor_;
            break;
        }
        case mirn::toolkit::Key::Tab:
        case mirn::toolkit::Key::Up:
        case mirn::toolkit::Key::Down:
        case mirn::toolkit::Key::PageUp:
        case mirn::toolkit::Key::PageDown:
            return mirn::toolkit::EventFlow::Ignored;
        default:
            // Ctrl with Alt falls through to the else branch: consumed without change, leaving any
            // character to the text event.
            if (control && !key.modifiers.alt) {
                switch (key.character) {
                    case U'a':
                    case U'A':
                        select_all();
                        break;
                    case U'c':
                    case U'C':
                        changed = copy();
                        break;
                    case U'x':
                    case U'X':
                        changed = cut();
                        break;
                    case U'v':
                    case U'V':
                        changed = paste();
                        break;
                    default:
                        // Other shortcuts belong to the window.
                        return mirn::toolkit::EventFlow::Ignored;
                }
            } else {
                // Printable keys type through the text event that follows them.
                changed = false;
            }
            break;
    }
    if (changed) context.request_redraw();
    return mirn::toolkit::EventFlow::Consumed;
}

mirn::toolkit::EventFlow TextInput::handle_event(const mirn::toolkit::Event& event,
                                                 mirn::toolkit::EventContext& context) {
    // A redraw is requested whenever track_pointer reports a change, before any other handling.
    if (track_pointer(event)) context.request_redraw();
    if (const auto* press = primary_press(event)) {
        // Presses outside the rect or on a field that cannot take focus go to other widgets.
        if (!mirn::toolkit::contains(rect_, press->position) || !is_focusable()) {
            return mirn::toolkit::EventFlow::Ignored;
        }
        context.request_focus(*this);
        focus_gained_ = false;
        // A double click selects the whole text; there is no word selection.
        if (press->clicks >= 2) {
            select_all();
        } else {
            // Shift+click keeps the anchor and extends the selection to the click.
            set_caret(offset_at(press->position.x), press->modifiers.shift);
            selecting_ = true;
            context.set_pointer_capture(true);
        }
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    // Moves extend the selection only during a drag; capture, which wants_pointer_capture reports
    // from selecting_, keeps moves arriving outside the field.
    if (const auto* moved = std::get_if<mirn::toolkit::PointerMoved>(&event); moved && selecting_) {
        set_caret(offset_at(moved->position.x), true);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (std::holds_alternative<mirn::toolkit::PointerReleased>(event) && selecting_) {
        selecting_ = false;
        context.set_pointer_capture(false);
        return mirn::toolkit::EventFlow::Consumed;
    }
    // Keyboard and text events count only while focused and able to take focus.
    if (!focused_ || !is_focusable()) return mirn::toolkit::EventFlow::Ignored;
    if (const auto* key = std::get_if<mirn::toolkit::KeyPressed>(&event))
        return handle_key(*key, context);
    if (std::holds_alternative<mirn::toolkit::KeyReleased>(event))
        return mirn::toolkit::EventFlow::Consumed;
    if (const auto* typed = std::get_if<mirn::toolkit::TextEntered>(&event)) {
        // A committed string replaces the composition, so the preedit is cleared before inserting
        // at the selection.
        composition_.clear();
        insert(typed->text);
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    if (const auto* composing = std::get_if<mirn::toolkit::TextComposing>(&event)) {
        set_composition(composing->text,
                        static_cast<std::size_t>(std::max<std::int32_t>(0, composing->cursor)));
        context.request_redraw();
        return mirn::toolkit::EventFlow::Consumed;
    }
    return mirn::toolkit::EventFlow::Ignored;
}

// Both a disabled field and an unavailable action binding make the field unfocusable; drawing and
// accessibility use this as the enabled state.
bool TextInput::is_focusable() const { return !disabled_ && binding_.available(); }

void TextInput::set_focus(bool focused) {
    // focus_gained_ is set only on the change from unfocused to focused, and sync consumes it.
    if (focused && !focused_) focus_gained_ = true;
    if (!focused) {
        // Leaving the field drops the selection and any unfinished composition.
        anchor_ = cursor_;
        composition_.clear();
        composition_cursor_ = 0;
        selecting_ = false;
        focus_gained_ = false;
    }
    focused_ = focused;
}

std::optional<mirn::toolkit::CursorCode> TextInput::cursor_at(mirn::toolkit::Point point) const {
    if (!is_focusable() || !mirn::toolkit::contains(rect_, point)) return std::nullopt;
    return mirn::toolkit::kCursorTextBeam;
}

mirn::toolkit::TextEntryDescriptor TextInput::accepts_text_input() const {
    if (!is_focusable()) return 0;
    // Bit 0: takes text; bits 8-15: the kind; bit 16: masked.
    return 1U | (static_cast<std::uint32_t>(kind_) << 8) | (buffer_ ? 1U << 16 : 0U);
}

std::optional<mirn::toolkit::Rect> TextInput::ime_cursor_rect() const {
    if (!focused_) return std::nullopt;
    const mirn::toolkit::Rect field = box();
    // The x is clamped to the box, so the input method's window stays by the field even when the
    // measured caret lies outside it.
    const double x = std::clamp(text_left() + display_width(cursor_), field.x0, field.x1);
    return mirn::toolkit::Rect{x, field.y0, x + 1.0, field.y1};
}

std::optional<mirn::toolkit::AccessibilityNode> TextInput::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.role = mirn::toolkit::Role::TextInput;
    // The placeholder describes what to type and is gone once something is typed: the field's
    // own label, else its row's, names it. A placeholder written as a name and a hint ("DNS
    // servers · comma-separated") names the field by the first and describes it by the second.
    constexpr std::string_view kHintMark = " \u00b7 ";
    const std::string_view prompt = placeholder_;
    // With no mark, named and hint are both the whole placeholder: it names the field when there
    // is no label and describes it when a label exists.
    const std::size_t mark = prompt.find(kHintMark);
    const std::string_view named = prompt.substr(0, mark);
    const std::string_view hint =
        mark == std::string_view::npos ? prompt : prompt.substr(mark + kHintMark.size());
    node.label = accessible_name(label_);
    if (node.label.empty()) node.label = std::string(named);
    node.id = std::string(*own_id());
    // A masked field reports no value.
    if (!buffer_) node.value = text_;
    if (!status_.empty()) {
        node.description = status_;
    } else if (!hint.empty() && hint != node.label) {
        node.description = std::string(hint);
    }
    node.bounds = rect_;
    node.focusable = is_focusable();
    node.focused = focused_;
    node.enabled = is_focusable();
    node.actions = {mirn::toolkit::WidgetAction::Focus, mirn::toolkit::WidgetAction::SetValue};
    return with_waiting(std::move(node));
}

bool TextInput::perform_action(mirn::toolkit::WidgetAction action,
                               const mirn::toolkit::ActionValue& value,
                               mirn::toolkit::ActionOrigin) {
    // SetValue replaces the whole content as an edit would, so the revision rises and an unmasked
    // field writes its source.
    if (action != mirn::toolkit::WidgetAction::SetValue || !is_focusable()) return false;
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) return false;
    select_all();
    const auto [from, to] = selection();
    if (buffer_) {
        secret::SecretString clean;
        append_line(*text, clean);
        replace(from, to, clean.view());
    } else {
        replace(from, to, sanitize_line(*text));
    }
    return true;
}

void TextInput::carry_over(const TextInput& before) {
    // Carrying over needs the old field focused, this one enabled, the same masking and identical
    // content.
    if (!before.focused_ || disabled_ || buffer_.has_value() != before.buffer_.has_value()) return;
    const bool same = with_content([&](std::string_view mine) {
        return before.with_content([&](std::string_view theirs) { return mine == theirs; });
    });
    if (!same) return;
    cursor_ = before.cursor_;
    anchor_ = before.anchor_;
    scroll_ = before.scroll_;
    shown_from_ = before.shown_from_;
    // The window hands the keyboard to this field by its id; already focused, it keeps the
    // caret where it is instead of putting it at the end as focus from Tab does.
    focused_ = true;
}

std::optional<std::string> TextInput::get_state() const {
    // Masked fields report no state and ignore restored state, so a secret is never saved or
    // restored this way.
    if (buffer_) return std::nullopt;
    return text_;
}

void TextInput::set_state(std::string_view state) {
    if (buffer_) return;
    text_ = sanitize_line(state);
    cursor_ = anchor_ = text_.size();
    keep_caret_visible();
}

std::optional<mirn::toolkit::TextReview> TextInput::text_review() const {
    // A masked field offers no text for checking.
    if (buffer_) return std::nullopt;
    return mirn::toolkit::TextReview{text_, cursor_};
}

}  // namespace mirn::ui::controls
