/*
 * Decides how notification sounds can be played by searching a program path for the sound-theme
 * player first and the PipeWire player second. The first one found sets the backend; finding
 * neither gives Unavailable.
 */
#include "media/notification_sound.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace mirn::media::notification_sound {
namespace {

constexpr std::string_view kThemePlayer = "canberra-gtk-play";
constexpr std::string_view kPipewirePlayer = "pw-play";

// Walks the colon-separated folders in order and skips empty entries, so "/usr/bin::/bin" checks
// /usr/bin and then /bin. A hit needs a regular file that the process may execute.
bool on_path(std::string_view search_path, std::string_view program) {
    std::size_t start = 0;
    while (start <= search_path.size()) {
        const auto end = search_path.find(':', start);
        const std::string_view folder = search_path.substr(start, end - start);
        if (!folder.empty()) {
            const std::filesystem::path candidate =
                std::filesystem::path(folder) / std::string(program);
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return true;
            }
        }
        // The last folder has no trailing colon, so npos ends the walk once that folder has been
        // checked.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

SoundBackend sound_backend(std::string_view search_path) {
    if (on_path(search_path, kThemePlayer)) return SoundBackend::SessionSoundTheme;
    if (on_path(search_path, kPipewirePlayer)) return SoundBackend::PipeWireRoute;
    return SoundBackend::Unavailable;
}

SoundBackend sound_backend() {
    // An unset PATH becomes an empty search path, which finds nothing and yields Unavailable.
    const char* path = std::getenv("PATH");
    return sound_backend(path == nullptr ? std::string_view{} : std::string_view{path});
}

}  // namespace mirn::media::notification_sound
