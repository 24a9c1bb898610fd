#pragma once

#include <filesystem>

#include "settings_store/hardware/display_backend.hpp"

namespace mirn::settings_store::hardware {

// A session without an X server: its compositor offers no display interface this program
// speaks, so the displays are only listed, from the connectors the kernel names under
// `drm_root` (/sys/class/drm), and every change is refused with a notice that says why.
class DrmDisplayBackend final : public DisplayBackend {
  public:
    explicit DrmDisplayBackend(std::filesystem::path drm_root);

    DisplayHardwareSnapshot snapshot() const override;
    DisplayConfig config() const override;
    std::expected<void, std::string> request_transaction(
        const DisplayConfig& config) const override;

  private:
    DisplayHardwareSnapshot snapshot_;
};

}  // namespace mirn::settings_store::hardware
