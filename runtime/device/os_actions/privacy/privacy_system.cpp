/*
 * Reads the machine's camera state from sysfs and /proc. A camera counts as present when a
 * video4linux node has index 0, and its users are the processes whose open descriptors link to
 * /dev/videoN. Kill switches keep their default of 0 because nothing here reads them, and the
 * microphone half comes from the audio graph.
 */
#include "os_actions/privacy/privacy_system.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "atomic_file/first_line.hpp"
#include "os_actions/privacy/privacy_microphone.hpp"

namespace mirn::os_actions::privacy::system {
namespace {

namespace fs = std::filesystem;

// Empty text is rejected, so a bare "video" name with nothing after it does not pass.
bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool is_process_folder(const fs::directory_entry& entry) {
    return all_digits(entry.path().filename().string());
}

// The kernel names video capture nodes /dev/videoN.
bool is_video_node(const fs::path& target) {
    const std::string name = target.filename().string();
    // For example, /dev/video2 passes. /dev/video fails because its suffix is empty, and any node
    // outside /dev fails the parent check.
    return target.parent_path() == "/dev" && name.starts_with("video") &&
           all_digits(std::string_view(name).substr(5));
}

bool holds_video_device(const fs::path& process) {
    std::error_code error;
    fs::directory_iterator descriptors(process / "fd", error);
    if (error) return false;  // another user's process, or one that just ended
    for (const auto& descriptor : descriptors) {
        const fs::path target = fs::read_symlink(descriptor.path(), error);
        // A descriptor whose link cannot be read, such as one that has just closed, is skipped
        // instead of ending the scan.
        if (error) continue;
        if (is_video_node(target)) return true;
    }
    return false;
}

}  // namespace

bool camera_present(const fs::path& video4linux) {
    std::error_code error;
    fs::directory_iterator nodes(video4linux, error);
    if (error) return false;
    for (const auto& node : nodes) {
        if (mirn::atomic_file::first_line(node.path() / "index") == "0") return true;
    }
    return false;
}

std::vector<std::string> camera_users(const fs::path& proc) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator processes(proc, error);
    if (error) return names;
    for (const auto& process : processes) {
        if (!is_process_folder(process) || !holds_video_device(process.path())) continue;
        std::string name = mirn::atomic_file::first_line(process.path() / "comm");
        if (name.empty()) continue;
        // A program with several processes holding the camera is listed once, at the place where
        // it was first found.
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

namespace {

PrivacyStatus get_privacy_status() {
    PrivacyStatus status;
    status.camera_present = camera_present("/sys/class/video4linux");
    for (std::string& name : camera_users("/proc")) {
        status.active_uses.push_back(ActiveUse{std::move(name), use_camera});
    }
    // Camera users are added first, and add_status then puts the recording streams ahead of them.
    microphone::add_status(status);
    return status;
}

}  // namespace

void fill(Backend& slots) { slots.get_privacy_status = get_privacy_status; }

}  // namespace mirn::os_actions::privacy::system
