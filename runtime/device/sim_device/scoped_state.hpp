#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mirn::sim_device {

// Points the simulated device at a fresh file in a new temporary folder for as long as it lives,
// so a test starts from a newly seeded device and can inspect what the operations wrote.
// It sets MIRN_DEVICE_STATE and restores the previous value when it ends; environment changes are
// process-wide, so use one at a time.
class ScopedDeviceState {
  public:
    ScopedDeviceState();
    ~ScopedDeviceState();
    ScopedDeviceState(const ScopedDeviceState&) = delete;
    ScopedDeviceState& operator=(const ScopedDeviceState&) = delete;

    // The state file; it exists once the device was first used.
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

}  // namespace mirn::sim_device
