#pragma once

#include <string_view>

#include "secret/secret_string.hpp"

namespace mirn::ui::controls {

// The system clipboard as text fields use it. Its text comes back in a wiping string, since a
// field may paste it into a secret. UI thread only.
class Clipboard {
  public:
    virtual ~Clipboard() = default;

    virtual void set_text(std::string_view text) = 0;
    // Empty when the clipboard holds no text or cannot be read.
    virtual secret::SecretString text() const = 0;
};

// The desktop's clipboard through SDL; without a video subsystem it holds nothing.
Clipboard& system_clipboard();

}  // namespace mirn::ui::controls
