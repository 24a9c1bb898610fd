#pragma once

// The settings document kept as a symbolic link into a dotfiles folder, as people who keep their
// configuration under version control do: every save, this program's or another's, replaces the
// document inside that folder, and the folder of the link itself hears nothing of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "preferences/preferences.hpp"
#include "support/private_home.hpp"

namespace settings::testing {

// Moves the document (an empty one when there is none yet) into "dotfiles" under the home and
// leaves a link to it in its place; answers where it now lives.
inline std::filesystem::path link_settings_into_dotfiles(const PrivateHome& home) {
    namespace fs = std::filesystem;
    const fs::path link = home.settings_file();
    const fs::path target = home.root() / "dotfiles" / "mirn" / "settings.json";
    fs::create_directories(target.parent_path());
    fs::create_directories(link.parent_path());
    if (fs::exists(link)) {
        fs::rename(link, target);
    } else {
        std::ofstream(target) << "{}";
    }
    fs::create_symlink(target, link);
    return target;
}

// Another program's save of the linked document: `change` made to what is stored, written beside
// the document in its own folder and renamed over it, as an atomic save there does.
inline void save_linked_as_another_program(const std::filesystem::path& target,
                                           const std::function<void(Preferences&)>& change) {
    Preferences theirs = load_preferences();
    change(theirs);
    const auto text = merge_preferences_json(theirs, read_text(target));
    ASSERT_TRUE(text.has_value());
    const std::filesystem::path written = target.string() + ".other";
    std::ofstream(written) << *text;
    std::filesystem::rename(written, target);
}

}  // namespace settings::testing
