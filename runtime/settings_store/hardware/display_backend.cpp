#include "settings_store/hardware/display_backend.hpp"

#include <mutex>
#include <utility>

namespace settings_store::hardware {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<const DisplayBackend> backend;
};

Installed& installed() {
    static Installed slot;
    return slot;
}

}  // namespace

void install_display_backend(std::shared_ptr<const DisplayBackend> backend) {
    auto& slot = installed();
    const std::scoped_lock lock(slot.mutex);
    slot.backend = std::move(backend);
}

std::shared_ptr<const DisplayBackend> installed_display_backend() {
    auto& slot = installed();
    const std::scoped_lock lock(slot.mutex);
    return slot.backend;
}

DisplayHardwareSnapshot DisplayHardwareSnapshot::load() {
    const auto backend = installed_display_backend();
    return backend ? backend->snapshot() : DisplayHardwareSnapshot{};
}

DisplayConfig DisplayConfig::load() {
    const auto backend = installed_display_backend();
    return backend ? backend->config() : DisplayConfig{};
}

}  // namespace settings_store::hardware
