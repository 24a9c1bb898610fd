#pragma once

// What a press of the transaction card came to, standing in the row of the button that went with
// the press and holding the keyboard there: Apply, Keep, Revert now and Discard leave no control
// in their place, and the next control of the page (Brightness) often stands below the window.
// The keyboard stays where the person pressed, the answer is what a screen reader reads as it
// lands, and Tab goes on from it to the next control. It has a button's height, so that it
// covers the place pressed; Space and Return on it do nothing. UI thread only.

#include <string>
#include <string_view>

#include "panes/displays/told_once_text.hpp"

namespace settings::panes::displays {

class HeldAnswer final : public ToldOnceText {
  public:
    static constexpr std::string_view kTypeName = "settings::panes::displays::HeldAnswer";
    static constexpr std::string_view kWidgetName = "HeldAnswer";

    // `text` is said under `id`; `brought_into_view`: the answer is new to the page.
    HeldAnswer(std::string id, const std::string& text, bool brought_into_view);

    std::string_view type_name() const override { return kTypeName; }
    std::string_view widget_name() const override { return kWidgetName; }
    std::optional<std::string_view> id() const override { return id_; }
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override { focused_ = focused; }
    bool is_focused() const override { return focused_; }
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;

  private:
    std::string id_;
    bool focused_ = false;
};

}  // namespace settings::panes::displays
