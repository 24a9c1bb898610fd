#pragma once

#include <optional>

#include "ui/focus/interaction.hpp"

// What the window does with the interaction's answers, through SDL. The video subsystem must be
// initialised. UI thread only.
namespace mirn::ui::focus {

// Sets the window's pointer shape for a cursor code; none or an unknown code is the arrow.
void apply_cursor(std::optional<mirn::toolkit::CursorCode> code);

// Starts or stops text input (and with it the input method) and places the candidate window at
// the caret, given in logical units. Only changes are passed to SDL.
class SdlTextInput {
  public:
    void apply(const TextInputRequest& request);

  private:
    std::optional<TextInputRequest> applied_;
};

}  // namespace mirn::ui::focus
