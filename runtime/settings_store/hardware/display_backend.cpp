/*
 * Keeps one process-wide display backend behind a mutex. install_display_backend replaces it, and
 * installed_display_backend hands out a shared reference to it or to a simulated backend. Both
 * load functions ask whichever backend is current.
 */
#include "settings_store/hardware/display_backend.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "settings_store/hardware/sim_display_backend.hpp"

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
    // Callers get shared ownership, so a later install does not destroy a backend still in use.
    if (slot.backend) return slot.backend;
    // Created once, on first use with no backend installed; later calls return the same instance.
    static const auto simulated = std::make_shared<const SimDisplayBackend>();
    return simulated;
}

DisplayHardwareSnapshot DisplayHardwareSnapshot::load() {
    return installed_display_backend()->snapshot();
}

DisplayConfig DisplayConfig::load() { return installed_display_backend()->config(); }

}  // namespace settings_store::hardware
