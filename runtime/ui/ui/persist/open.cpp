/*
 * Checks an application identifier, makes sure the XDG state folder exists, then creates or reuses
 * the identifier's own subfolder there and returns it as the store.
 */
#include "ui/persist/open.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "xdg/xdg_paths.hpp"

namespace mirn::ui::persist {
namespace {

// Accepts 1 to 255 ASCII letters, digits, '.', '-' and '_', with at least one dot and no empty
// dot-separated part: "io.mirn.settings" passes; "settings", ".a.b" and "a..b" fail, so no
// identifier can hold a slash or name a parent folder.
bool is_app_id(std::string_view id) {
    if (id.empty() || id.size() > 255 || id.front() == '.' || id.back() == '.') return false;
    if (id.find("..") != std::string_view::npos || id.find('.') == std::string_view::npos) {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == '_';
    });
}

}  // namespace

std::expected<Store, std::string> open(std::string_view app_id) {
    if (!is_app_id(app_id)) {
        return std::unexpected("\"" + std::string(app_id) + "\" is not an application identifier");
    }
    const std::filesystem::path state = mirn::xdg::state_home();
    std::error_code ec;
    std::filesystem::create_directories(state, ec);
    if (ec) return std::unexpected("cannot create " + state.string() + ": " + ec.message());
    const std::filesystem::path directory = state / std::string(app_id);
    // Plain mkdir lets the 0700 mode be given for this folder; EEXIST is accepted so a second run
    // reuses the folder.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected("cannot create " + directory.string() + ": " + std::strerror(errno));
    }
    // EEXIST also comes back when a file of that name exists, which this check refuses.
    if (!std::filesystem::is_directory(directory, ec)) {
        return std::unexpected(directory.string() + " is not a folder");
    }
    return Store{directory};
}

}  // namespace mirn::ui::persist
