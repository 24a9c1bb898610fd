#include "panes/kit/service_changes.hpp"

#include <utility>

#include "os_actions/device_backend.hpp"

namespace settings::panes {

ServiceChanges::ServiceChanges(std::vector<std::string> bus_names, mirn::toolkit::WakeHandle wake)
    : changed_(std::make_shared<std::atomic<bool>>(false)) {
    if (mirn::os_actions::simulated_device()) return;
    watch_ = std::make_unique<mirn::os_actions::ServiceWatch>(
        std::move(bus_names), [changed = changed_, wake = std::move(wake)] {
            changed->store(true);
            wake.wake();
        });
}

}  // namespace settings::panes
