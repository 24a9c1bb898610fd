#include "sim_device/scoped_state.hpp"

#include <cstdlib>
#include <string>

namespace mirn::sim_device {

ScopedDeviceState::ScopedDeviceState() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirn-device-XXXXXX").string();
    // Without a folder the device calls fail with a text naming the path, which a test reports.
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    path_ = folder_ / "device.json";
    if (const char* old = std::getenv("MIRN_DEVICE_STATE")) previous_ = old;
    ::setenv("MIRN_DEVICE_STATE", path_.c_str(), 1);
}

ScopedDeviceState::~ScopedDeviceState() {
    if (previous_) {
        ::setenv("MIRN_DEVICE_STATE", previous_->c_str(), 1);
    } else {
        ::unsetenv("MIRN_DEVICE_STATE");
    }
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

}  // namespace mirn::sim_device
