#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/identities.hpp"
#include "ui/accessibility/options.hpp"
#include "ui/controls/control.hpp"
#include "ui/controls/type_ahead.hpp"
#include "ui/controls/value_source.hpp"

namespace mirn::ui::text {
class TextRenderer;
}  // namespace mirn::ui::text

namespace mirn::ui::controls {

// A choice among texts. Activating it opens its list, drawn over the page as an overlay, at the
// chosen text; a long list shows as many rows as fit and scrolls. While open it captures the
// pointer, the arrow keys, Page Up and Down, Home and End move the highlight, typing moves it to
// the first option that begins with what was typed (TypeAhead), Enter or Space choose it, and
// Escape, a press outside or losing focus close it unchanged. The chosen text is written to the
// source. UI thread only.
class Dropdown final : public BoundControl<Dropdown, std::string>,
                       public accessibility::OffersOptions {
  public:
    static constexpr double kHeight = 32.0;
    static constexpr double kRowHeight = 28.0;
    static constexpr double kPaddingX = 10.0;
    static constexpr double kTextSize = 13.0;
    static constexpr double kPopupGap = 4.0;
    // A longer list scrolls.
    static constexpr std::size_t kMaxVisibleRows = 12;

    Dropdown(std::vector<std::string> options, DocumentKey key);
    explicit Dropdown(std::vector<std::string> options, std::string selected = {});
    static std::unique_ptr<Dropdown> from_state(std::vector<std::string> options,
                                                mirn::toolkit::LocalState<std::string> cell);

    Dropdown& with_id(std::string id);
    Dropdown& with_placeholder(std::string placeholder);
    // The value in force while the source holds no choice of the person's (a setting read from
    // elsewhere): shown, read as the value and opened at, as a choice is.
    Dropdown& with_current(std::string current);

    const std::vector<std::string>& options() const { return options_; }
    // The chosen text; it may be one the list does not hold (a value set from outside).
    const std::string& selected() const { return selected_; }
    bool is_open() const { return open_; }
    std::optional<std::size_t> highlighted() const { return highlight_; }
    // Where the list shows, in window units; all zero while closed.
    mirn::toolkit::Rect popup_rect() const { return open_ ? popup_ : mirn::toolkit::Rect{}; }
    // The option shown in the list's top row, and how many rows it shows.
    std::size_t first_visible_row() const { return first_row_; }
    std::size_t visible_rows() const { return open_ ? visible_rows_ : 0; }

    bool open();
    void close();
    // Takes over the list `before` holds open, when it offers the same options: this control
    // replaces it in a page built anew, and the person's open list, highlight and scroll stay
    // as they were.
    void carry_over(const Dropdown& before);
    // The person's choice of option `index`; false when out of range or not enabled.
    bool choose(std::size_t index);

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kDropdown.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kDropdown.widget_name;
    }
    void sync(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    void draw_overlay(mirn::toolkit::Canvas& canvas, mirn::toolkit::Transform transform,
                      const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void set_focus(bool focused) override;
    bool wants_pointer_capture() const override { return open_; }
    // While the list is open the window takes text from the keyboard, which finds an option.
    mirn::toolkit::TextEntryDescriptor accepts_text_input() const override { return open_ ? 1U : 0U; }
    std::optional<mirn::toolkit::Rect> ime_cursor_rect() const override;
    // A choice list takes plain text.
    std::optional<std::uint8_t> input_kind() const override { return 0; }
    void set_interaction_environment(const mirn::toolkit::InteractionEnvironment&) override {}
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    std::optional<std::string_view> document_key() const override {
        if (const auto* key = source_.key()) return std::string_view(key->name());
        return std::nullopt;
    }
    bool perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue& value,
                        mirn::toolkit::ActionOrigin origin) override;
    // The options for a screen reader: the one the keyboard is on while open, else the chosen.
    accessibility::OfferedOptions offered_options() const override {
        return {options_,
                open_ && highlight_ ? highlight_ : index_of(shown_value()),
                popup_rect(),
                open_,
                kRowHeight,
                first_row_,
                shown_value().empty() ? placeholder_ : shown_value()};
    }

  private:
    // The choice, else the value in force.
    const std::string& shown_value() const { return selected_.empty() ? current_ : selected_; }
    std::optional<std::string_view> own_id() const override;
    std::optional<std::size_t> index_of(std::string_view text) const;
    std::optional<std::size_t> row_at(mirn::toolkit::Point point) const;
    mirn::toolkit::Rect row_rect(std::size_t index) const;
    void place_popup();
    // The width of the widest option's text, measured once per text size; 0 before a layout.
    double widest_option();
    void move_highlight(std::ptrdiff_t delta);
    void highlight(std::size_t index);
    // Scrolls the list by `rows` (negative: towards the top), within its ends.
    void scroll_rows(std::ptrdiff_t rows);
    void type_ahead(std::string_view text);
    mirn::toolkit::EventFlow handle_open_event(const mirn::toolkit::Event& event,
                                               mirn::toolkit::EventContext& context);

    std::vector<std::string> options_;
    std::string id_;
    std::string placeholder_;
    std::string current_;
    std::string selected_;
    ValueSource<std::string> source_;
    bool open_ = false;
    std::optional<std::size_t> highlight_;
    std::optional<mirn::toolkit::Rect> composition_rect_;
    mirn::toolkit::Rect popup_;
    std::size_t first_row_ = 0;
    std::size_t visible_rows_ = 0;
    TypeAhead typed_;
    double viewport_height_ = 0.0;
    double viewport_width_ = 0.0;
    double text_scale_ = 1.0;
    // The window's text renderer as the last layout gave it, to measure the options with.
    const mirn::ui::text::TextRenderer* text_ = nullptr;
    // The widest option at `measured_scale_`; below zero until measured.
    double widest_option_ = -1.0;
    double measured_scale_ = 0.0;
};

}  // namespace mirn::ui::controls
