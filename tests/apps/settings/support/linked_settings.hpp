#pragma once

// The settings document kept as a symbolic link into a dotfiles folder, as people who keep their
// configuration under version control do: every save, this program's or another's, replaces the
// document inside that folder, and the folder of the link itself hears nothing of it.

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

// Another program's save of the linked document as `text`: written beside the document in its own
// folder and renamed over it, as an atomic save there does. Nothing of this process's own saves
// takes part, so only a watch on that folder hears it.
inline void replace_linked_as_another_program(const std::filesystem::path& target,
                                              const std::expected<std::string, std::string>& text) {
    ASSERT_TRUE(text.has_value()) << text.error();
    const std::filesystem::path written = target.string() + ".other";
    std::ofstream(written) << *text;
    std::filesystem::rename(written, target);
}

// As above, with `change` made to the preferences stored.
inline void save_linked_as_another_program(const std::filesystem::path& target,
                                           const std::function<void(Preferences&)>& change) {
    Preferences theirs = load_preferences();
    change(theirs);
    replace_linked_as_another_program(target, merge_preferences_json(theirs, read_text(target)));
}

// As above, with `change` made to the locale stored.
inline void save_linked_locale_as_another_program(const std::filesystem::path& target,
                                                  const std::function<void(Locale&)>& change) {
    Locale theirs = load_locale();
    change(theirs);
    replace_linked_as_another_program(target, merge_locale_json(theirs, read_text(target)));
}

}  // namespace settings::testing
