/*
 * Checks for the optional components the Accessibility page offers. A speech engine is found by
 * scanning $PATH for its program, and the on-screen keyboard by reading the installed-package
 * registry and each candidate's manifest. detect gathers both answers at once, and nothing is
 * cached, so every call looks again.
 */
#include "panes/accessibility/assistive_components.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "launcher/manifest.hpp"
#include "launcher/registry.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::accessibility {
namespace {

namespace fs = std::filesystem;

// The error_code overload turns a missing or unreadable path into false instead of throwing.
bool names_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

std::string osk_package_id() { return std::string(actions::kResourceAppId) + ".osk"; }

bool find_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || program.empty()) return false;
    std::string_view rest(path);
    for (;;) {
        // Walks $PATH one entry at a time: "/usr/bin::/bin" is tried as "/usr/bin", ".", then
        // "/bin", and the last entry has no colon, which ends the loop.
        const std::size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // An empty entry stands for the working folder, as the shell reads it.
        if (dir.empty()) dir = ".";
        if (names_file(fs::path(dir) / program)) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

std::optional<std::string_view> screen_reader_engine() {
    // Speech Dispatcher is returned when both programs are present.
    if (find_on_path("speech-dispatcher")) return kSpeechDispatcher;
    if (find_on_path("espeak-ng")) return kEspeakNg;
    return std::nullopt;
}

bool screen_reader_engine_available() { return screen_reader_engine().has_value(); }

bool osk_app_installed() {
    const std::string wanted = osk_package_id();
    for (const auto& package : mirn::launcher::registry::list_installed()) {
        // A package counts only if the registry and its own manifest both give the wanted id, it
        // is a service, and its entry point names a graphical program; a failed check moves on to
        // the next package.
        if (package.id != wanted) continue;
        auto manifest = mirn::launcher::manifest::read_manifest(package.folder);
        if (!manifest) continue;
        if (manifest->id == wanted && manifest->kind == mirn::launcher::manifest::kKindService &&
            manifest->entrypoint && manifest->entrypoint->gui_bin(package.folder)) {
            return true;
        }
    }
    return false;
}

AssistiveComponents AssistiveComponents::detect() {
    return {.osk_installed = osk_app_installed(), .speech_engine = screen_reader_engine()};
}

}  // namespace settings::panes::accessibility
