/*
 * Passes the interaction's cursor and text-input answers to SDL. apply_cursor maps a cursor code
 * to a system cursor and creates each shape only once. SdlTextInput compares each request with the
 * last one applied, and only on a change does it start or stop text input or move the candidate
 * rectangle.
 */
#include "ui/focus/sdl_platform.hpp"

#include <SDL.h>

#include <cmath>

namespace mirn::ui::focus {
namespace {

SDL_SystemCursor system_cursor(std::optional<mirn::toolkit::CursorCode> code) {
    if (code == mirn::toolkit::kCursorPointingHand) return SDL_SYSTEM_CURSOR_HAND;
    if (code == mirn::toolkit::kCursorTextBeam) return SDL_SYSTEM_CURSOR_IBEAM;
    return SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace

void apply_cursor(std::optional<mirn::toolkit::CursorCode> code) {
    static SDL_Cursor* cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    // Starts at SDL_NUM_SYSTEM_CURSORS, which matches no real shape, so the first call always sets
    // a cursor.
    static SDL_SystemCursor current = SDL_NUM_SYSTEM_CURSORS;
    const SDL_SystemCursor wanted = system_cursor(code);
    if (wanted == current) return;
    if (cursors[wanted] == nullptr) cursors[wanted] = SDL_CreateSystemCursor(wanted);
    // On a failed creation `current` stays as it was, so a later call tries again.
    if (cursors[wanted] == nullptr) return;
    SDL_SetCursor(cursors[wanted]);
    current = wanted;
}

void SdlTextInput::apply(const TextInputRequest& request) {
    if (applied_ == request) return;
    const bool active = request.descriptor != 0;
    // SDL starts with text input on; the first request decides either way.
    const bool was_active =
        applied_ ? applied_->descriptor != 0 : SDL_IsTextInputActive() == SDL_TRUE;
    if (active && !was_active) SDL_StartTextInput();
    if (!active && was_active) SDL_StopTextInput();
    if (active && request.caret) {
        // Origin floored and size ceiled: x0 10.6 and width 1.2 give x 10 and w 2.
        SDL_Rect rect{static_cast<int>(std::floor(request.caret->x0)),
                      static_cast<int>(std::floor(request.caret->y0)),
                      static_cast<int>(std::ceil(request.caret->width())),
                      static_cast<int>(std::ceil(request.caret->height()))};
        SDL_SetTextInputRect(&rect);
    }
    applied_ = request;
}

}  // namespace mirn::ui::focus
