#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/identities.hpp"
#include "ui/controls/control.hpp"
#include "ui/controls/document_key.hpp"
#include "ui/controls/value_source.hpp"

namespace mirn::ui::controls {

inline constexpr std::string_view kShortcutUnavailable = "Shortcut unavailable";
inline constexpr std::string_view kShortcutPrompt = "Press keys…";
inline constexpr std::string_view kShortcutRefused = "This shortcut was not taken";
inline constexpr std::string_view kShortcutDefaultPrefix = "Default: ";

// Shows a key combination and records a new one. Activating it arms it; while armed the next
// key pressed with its modifiers becomes the shortcut (written as text such as "Ctrl+Shift+K"
// under its key), Escape cancels, and Tab (or Shift+Tab) disarms it and lets focus move on, so a
// keyboard user is never caught in it. Losing focus disarms it. A text written under its key by
// someone else is shown from the next sync. With a default chord, it shows that chord under the
// current one; with an error key, it shows itself refused while that key reads true, and the
// reason under its reason key in place of the default. UI thread only.
class ShortcutRecorder final : public Control {
  public:
    static constexpr double kHeight = 32.0;
    static constexpr double kMinWidth = 120.0;
    static constexpr double kPaddingX = 10.0;
    static constexpr double kTextSize = 13.0;
    static constexpr double kDefaultTextSize = 11.0;
    static constexpr double kDefaultLineHeight = 18.0;

    ShortcutRecorder(std::string id, std::string shortcut,
                     std::optional<DocumentKey> key = std::nullopt);

    // Marks the shortcut as one the desktop cannot take (it shows a tooltip saying so).
    ShortcutRecorder& with_unavailable(bool unavailable);
    // The chord the shortcut has by default, shown under the current one; empty for none.
    ShortcutRecorder& with_default(std::string chord);
    // The entry whose true value says that the last recorded chord was not taken.
    ShortcutRecorder& with_error_key(DocumentKey key);
    // The entry holding why it was not taken, shown while the error key reads true.
    ShortcutRecorder& with_reason_key(DocumentKey key);

    const std::string& shortcut() const { return shortcut_; }
    bool is_armed() const { return armed_; }
    bool is_unavailable() const { return unavailable_; }
    const std::string& default_shortcut() const { return default_; }
    bool is_refused() const { return refused_; }
    // Why the last recorded chord was not taken; empty when it was, or no reason is known.
    const std::string& refusal() const { return refusal_; }
    std::uint8_t input_modality() const { return input_modality_; }

    std::string_view type_name() const override {
        return mirn::toolkit::identity::kShortcutRecorder.type_name;
    }
    std::string_view widget_name() const override {
        return mirn::toolkit::identity::kShortcutRecorder.widget_name;
    }
    void sync(mirn::toolkit::SyncContext& context) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void set_focus(bool focused) override;
    std::optional<mirn::toolkit::CursorCode> cursor_at(mirn::toolkit::Point point) const override;
    std::optional<std::string_view> tooltip() const override;
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool perform_action(mirn::toolkit::WidgetAction action, const mirn::toolkit::ActionValue& value,
                        mirn::toolkit::ActionOrigin origin) override;
    // Keeps the modality; keyboard navigation is on exactly while it is the keyboard (0).
    void set_input_modality(std::uint8_t modality) override;

  private:
    std::optional<std::string_view> own_id() const override { return id_; }
    void read_refusal();
    // The person moved on from a refusal (Tab, Escape, another control): its words and warning
    // colour go, and the row shows the stored chord as it is.
    void dismiss_refusal();
    // The line under the chord: the refusal while there is one, else the default chord.
    std::string caption() const;

    std::string id_;
    std::string shortcut_;
    std::string default_;
    ValueSource<std::string> source_;
    std::optional<DocumentKey> error_key_;
    std::optional<DocumentKey> reason_key_;
    std::string refusal_;
    bool unavailable_ = false;
    bool refused_ = false;
    bool armed_ = false;
    std::uint8_t input_modality_ = 0;
};

// "Ctrl+Alt+Shift+Super+" before the key's name, for a key press; none for a press of a
// modifier alone.
std::optional<std::string> shortcut_text(const mirn::toolkit::KeyPressed& key);

}  // namespace mirn::ui::controls
