/*
 * Resolves the XDG base folders from the environment on every call. absolute_from_env accepts a
 * variable only when its value starts with '/'. from_env_or_home falls back to home_dir() joined
 * with a relative default, and home_dir itself falls back from $HOME to the passwd entry of the
 * real user id, then to "/". data_dirs splits $XDG_DATA_DIRS on colons.
 */
#include "xdg/xdg_paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace mirn::xdg {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absolute_from_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;  // unset, empty or relative
    return fs::path(value);
}

std::optional<fs::path> home_from_passwd() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it knows no size, hence the 1024-byte start.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer is too small: it doubles, 1024 to 2048 and on, until 1 MiB; an
        // ERANGE at that size falls through to the failure below.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // Error 0 with a null result means the user id has no passwd entry.
        if (error != 0 || found == nullptr) return std::nullopt;
        break;
    }
    if (found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
    return fs::path(found->pw_dir);
}

fs::path from_env_or_home(const char* name, std::string_view under_home) {
    if (auto value = absolute_from_env(name)) return *std::move(value);
    // The default is relative, so it lands under the home folder: a home of "/h" gives
    // "/h/.config".
    return home_dir() / under_home;
}

}  // namespace

fs::path home_dir() {
    if (auto home = absolute_from_env("HOME")) return *std::move(home);
    if (auto home = home_from_passwd()) return *std::move(home);
    return fs::path("/");
}

fs::path data_home() { return from_env_or_home("XDG_DATA_HOME", ".local/share"); }
fs::path config_home() { return from_env_or_home("XDG_CONFIG_HOME", ".config"); }
fs::path state_home() { return from_env_or_home("XDG_STATE_HOME", ".local/state"); }
fs::path cache_home() { return from_env_or_home("XDG_CACHE_HOME", ".cache"); }

std::vector<fs::path> data_dirs() {
    std::vector<fs::path> dirs;
    if (const char* value = std::getenv("XDG_DATA_DIRS")) {
        std::string_view rest(value);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            // Empty and relative entries are skipped: "/a::b:/c" gives "/a" and "/c".
            if (!entry.empty() && entry.front() == '/') dirs.emplace_back(entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // Applies both when the variable is unset and when every entry was rejected.
    if (dirs.empty()) dirs = {fs::path("/usr/local/share"), fs::path("/usr/share")};
    return dirs;
}

std::optional<fs::path> runtime_dir() { return absolute_from_env("XDG_RUNTIME_DIR"); }

}  // namespace mirn::xdg
