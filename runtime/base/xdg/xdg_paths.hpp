#pragma once

#include <filesystem>
#include <optional>
#include <vector>

// The per-user base folders of the XDG base-directory rules. Each is read from the environment on
// every call. A variable counts only when it is set, non-empty and an absolute path; otherwise the
// default under the home folder applies.
namespace mirn::xdg {

// $HOME when set, non-empty and absolute; else the home folder of the current user's passwd entry;
// "/" when neither is known, so that nothing lands in the working folder by accident.
std::filesystem::path home_dir();

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path data_home();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path config_home();
// $XDG_STATE_HOME, else ~/.local/state.
std::filesystem::path state_home();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path cache_home();
// The shared data folders after data_home, in order of preference: the absolute entries of
// $XDG_DATA_DIRS, else /usr/local/share and /usr/share when it names none.
std::vector<std::filesystem::path> data_dirs();
// $XDG_RUNTIME_DIR; there is no default.
std::optional<std::filesystem::path> runtime_dir();

}  // namespace mirn::xdg
