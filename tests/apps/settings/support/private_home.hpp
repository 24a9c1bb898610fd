#pragma once

// A private home for tests: HOME and the XDG folders point into a temporary folder and the
// simulated device into a fresh document, so nothing touches the machine.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "sim_device/scoped_state.hpp"

namespace settings::testing {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> previous_;
};

inline std::filesystem::path make_temp_folder() {
    char pattern[] = "/tmp/mirn-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// HOME, XDG_CONFIG_HOME and XDG_STATE_HOME in a temporary folder, and a fresh device document.
class PrivateHome {
  public:
    PrivateHome()
        : root_(make_temp_folder()),
          home_("HOME", root_.string()),
          config_("XDG_CONFIG_HOME", (root_ / "config").string()),
          state_("XDG_STATE_HOME", (root_ / "state").string()),
          data_("XDG_DATA_HOME", (root_ / "data").string()) {}
    ~PrivateHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path settings_file() const { return root_ / "config/mirn/settings.json"; }
    const std::filesystem::path& device_file() const { return device_.path(); }
    std::string device_document() const { return read_text(device_.path()); }

  private:
    std::filesystem::path root_;
    ScopedEnv home_;
    ScopedEnv config_;
    ScopedEnv state_;
    ScopedEnv data_;
    mirn::sim_device::ScopedDeviceState device_;
};

}  // namespace settings::testing
