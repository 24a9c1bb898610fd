#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace mirn::bounded_command::testing {

// A private folder of fake helper scripts that leads PATH while the object lives.
class FakeHelpers {
  public:
    FakeHelpers() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirn-helpers-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        if (const char* path = std::getenv("PATH")) saved_path_ = path;
        ::setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
    }
    FakeHelpers(const FakeHelpers&) = delete;
    FakeHelpers& operator=(const FakeHelpers&) = delete;
    ~FakeHelpers() {
        if (saved_path_) ::setenv("PATH", saved_path_->c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    const std::filesystem::path& dir() const { return dir_; }

    // Writes a /bin/sh script named `name`, executable unless told otherwise.
    std::filesystem::path add(std::string_view name, std::string_view body,
                              bool executable = true) const {
        const auto path = dir_ / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        using std::filesystem::perms;
        std::filesystem::permissions(path, executable ? perms::owner_all : perms::owner_read);
        return path;
    }

    std::filesystem::path file(std::string_view name) const { return dir_ / name; }

  private:
    std::filesystem::path dir_;
    std::optional<std::string> saved_path_;
};

// Waits (briefly) until `condition` holds; answers whether it did.
template <class Condition>
bool eventually(Condition condition,
                std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The pid a helper wrote into `path`, once it is there.
inline std::optional<pid_t> read_pid(const std::filesystem::path& path) {
    std::optional<pid_t> pid;
    eventually([&] {
        std::ifstream in(path);
        long value = 0;
        if (in >> value && value > 0) pid = static_cast<pid_t>(value);
        return pid.has_value();
    });
    return pid;
}

// Whether the process no longer runs: gone, or a zombie waiting for a parent that is not us.
inline bool process_is_dead(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    const auto after_name = line.rfind(')');
    return after_name != std::string::npos && after_name + 2 < line.size() &&
           line[after_name + 2] == 'Z';
}

// Whether the process has left no trace at all, zombie included.
inline bool process_is_gone(pid_t pid) {
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

}  // namespace mirn::bounded_command::testing
