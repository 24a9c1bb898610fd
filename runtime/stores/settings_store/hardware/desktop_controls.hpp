#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace mirn::settings_store::hardware {

// The vim-style navigation switch of the desktop, the settings member "desktop_controls".
struct DesktopControlsConfig {
    static constexpr std::string_view kSection = "desktop_controls";

    bool vim_mode = false;

    // The stored record; the default when it cannot be read.
    static DesktopControlsConfig load();
    // Writes "vim_mode" and keeps the member's other entries. A document that cannot be read is
    // left untouched and the save fails.
    std::expected<void, std::string> save() const;

    friend bool operator==(const DesktopControlsConfig&, const DesktopControlsConfig&) = default;
};

}  // namespace mirn::settings_store::hardware
