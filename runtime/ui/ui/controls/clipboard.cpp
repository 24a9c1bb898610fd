#include "ui/controls/clipboard.hpp"

#include <SDL.h>

#include <cstring>
#include <string>

namespace mirn::ui::controls {
namespace {

class SdlClipboard final : public Clipboard {
  public:
    void set_text(std::string_view text) override {
        const std::string copy(text);
        SDL_SetClipboardText(copy.c_str());
    }

    secret::SecretString text() const override {
        char* raw = SDL_GetClipboardText();
        if (raw == nullptr) return {};
        const std::size_t size = std::strlen(raw);
        secret::SecretString text(std::string_view(raw, size));
        // SDL's copy may be a password the person copied elsewhere; it goes back zeroed.
        volatile char* bytes = raw;
        for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
        SDL_free(raw);
        return text;
    }
};

}  // namespace

Clipboard& system_clipboard() {
    static SdlClipboard clipboard;
    return clipboard;
}

}  // namespace mirn::ui::controls
