/*
 * Reads the machine's backlight from the kernel's sysfs tree and changes it through systemd-logind
 * on the system bus. find_backlight picks one device under class/backlight, and both
 * get_brightness and set_brightness start from it, so each call lists and reads the folders anew.
 * Every function takes the sysfs root as a parameter, which lets a test point them at a tree of
 * its own. fill binds them to the default root for the backend table.
 */
#include "os_actions/display/display_backlight.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "atomic_file/first_line.hpp"
#include "os_actions/system_bus.hpp"

namespace mirn::os_actions::display::system {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindTitle = "systemd-logind";
// The session of the caller, whichever it is.
constexpr const char* kOwnSession = "/org/freedesktop/login1/session/auto";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr std::array<std::string_view, 3> kKinds = {"firmware", "platform", "raw"};

// Parses the leading decimal digits of a file's first line and ignores any text after them. An
// empty or non-numeric line, or a value too large for uint32, gives nullopt.
std::optional<std::uint32_t> number(const std::filesystem::path& path) {
    const std::string text = mirn::atomic_file::first_line(path);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

std::unexpected<Error> no_backlight() {
    return std::unexpected(
        Error{ErrorKind::Unavailable, "no display of this device has an adjustable backlight"});
}

}  // namespace

std::expected<Backlight, Error> find_backlight(const std::filesystem::path& sys_root) {
    std::vector<std::filesystem::path> folders;
    // The error_code overload keeps a missing or unreadable backlight folder from throwing; the
    // loop then sees no entries and the result is no_backlight.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(sys_root / "class" / "backlight", error)) {
        folders.push_back(entry.path());
    }
    // Sorting makes the alphabetically first folder win within one kind, whatever order the
    // directory lists them in. Kind still ranks first, so a firmware folder beats a raw one that
    // sorts earlier.
    std::ranges::sort(folders);
    for (std::string_view kind : kKinds) {
        for (const auto& folder : folders) {
            if (mirn::atomic_file::first_line(folder / "type") != kind) continue;
            const auto now = number(folder / "brightness");
            const auto max = number(folder / "max_brightness");
            // A folder without readable numbers, or with a maximum of 0, is skipped. This also
            // keeps the division in get_brightness and the scaling in set_brightness away from
            // zero.
            if (!now || !max || *max == 0) continue;
            return Backlight{folder.filename().string(), std::min(*now, *max), *max};
        }
    }
    return no_backlight();
}

std::expected<float, Error> get_brightness(const std::filesystem::path& sys_root) {
    auto backlight = find_backlight(sys_root);
    if (!backlight) return std::unexpected(backlight.error());
    return static_cast<float>(backlight->brightness) /
           static_cast<float>(backlight->max_brightness);
}

bool has_ambient_light_sensor(const std::filesystem::path& sys_root) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(sys_root / "bus" / "iio" / "devices", error)) {
        for (const char* channel : {"in_illuminance_raw", "in_illuminance_input"}) {
            if (std::filesystem::exists(entry.path() / channel, error)) return true;
        }
    }
    return false;
}

std::expected<void, Error> set_brightness(float percent, float maximum,
                                          const std::filesystem::path& sys_root) {
    if (!std::isfinite(maximum) || maximum <= 0.0F) {
        return std::unexpected(Error{ErrorKind::Invalid, "the brightness scale must be positive"});
    }
    if (!std::isfinite(percent) || percent < 0.0F || percent > maximum) {
        return std::unexpected(
            Error{ErrorKind::Invalid, "brightness must lie between 0 and the scale's maximum"});
    }
    auto backlight = find_backlight(sys_root);
    if (!backlight) return std::unexpected(backlight.error());
    // Scales to the device's raw range and rounds: 50 of 100 on a maximum of 937 gives 468.5,
    // which lround makes 469.
    const auto level = static_cast<std::uint32_t>(
        std::lround(static_cast<double>(percent) / maximum * backlight->max_brightness));
    return system_bus::with_service(
        kLogind, kLogindTitle, [&](system_bus::ServiceCall& call) -> std::expected<void, Error> {
            call.object(kOwnSession)
                .callMethod("SetBrightness")
                .onInterface(kSessionInterface)
                .withArguments(std::string("backlight"), backlight->name, level);
            return {};
        });
}

void fill(Backend& slots) {
    // The functions cannot be stored directly, because their extra sys_root parameter gives them a
    // different type from the slots. Capture-less lambdas convert to the slots' plain function
    // pointers instead.
    slots.get_brightness = [] { return get_brightness(); };
    slots.has_ambient_light_sensor = [] { return has_ambient_light_sensor(); };
    slots.set_brightness = [](float percent, float maximum) {
        return set_brightness(percent, maximum);
    };
}

}  // namespace mirn::os_actions::display::system
