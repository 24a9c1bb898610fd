#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace mirn::ui::persist {

// Where the toolkit keeps an application's own state across runs (window state, frames saved
// on request): $XDG_STATE_HOME/<application identifier>, private to the user.
struct Store {
    std::filesystem::path directory;
};

// Opens the store of `app_id`, creating its folder with mode 0700 when missing. The identifier
// must be a reverse-domain name ("io.mirn.settings"); anything that could leave the state folder
// is refused.
std::expected<Store, std::string> open(std::string_view app_id);

}  // namespace mirn::ui::persist
