#include <algorithm>

#include "os_actions/device_backend.hpp"
#include "os_actions/printing/printing.hpp"
#include "os_actions/printing/printing_simulated.hpp"
#include "os_actions/printing/printing_system.hpp"

// Every printing operation goes to the backend chosen for the process: the machine's print
// system, or the simulated device when one was asked for.
namespace mirn::os_actions::printing {

std::optional<std::uint8_t> PrintJob::progress_percent() const {
    if (!impressions_completed || !impressions_total || *impressions_total == 0)
        return std::nullopt;
    const std::uint64_t percent = std::uint64_t{*impressions_completed} * 100 / *impressions_total;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(percent, 100));
}

std::expected<std::vector<PrintQueue>, Error> queues() {
    if (simulated_device()) return simulated::queues();
    return system::queues();
}

std::expected<std::vector<PrintJob>, Error> jobs() {
    if (simulated_device()) return simulated::jobs();
    return system::jobs();
}

std::expected<std::vector<DriverlessPrinter>, Error> discover_driverless() {
    if (simulated_device()) return simulated::discover_driverless();
    return system::discover_driverless();
}

std::expected<std::vector<Scanner>, Error> scanners() {
    if (simulated_device()) return simulated::scanners();
    return system::scanners();
}

std::expected<void, Error> add_driverless(const std::string& id, const std::string& name) {
    if (simulated_device()) return simulated::add_driverless(id, name);
    return system::add_driverless(id, name);
}

std::expected<void, Error> set_default(const std::string& queue) {
    if (simulated_device()) return simulated::set_default(queue);
    return system::set_default(queue);
}

std::expected<void, Error> set_enabled(const std::string& queue, bool enabled) {
    if (simulated_device()) return simulated::set_enabled(queue, enabled);
    return system::set_enabled(queue, enabled);
}

std::expected<void, Error> remove_queue(const std::string& queue) {
    if (simulated_device()) return simulated::remove_queue(queue);
    return system::remove_queue(queue);
}

std::expected<void, Error> cancel_job(const std::string& id) {
    if (simulated_device()) return simulated::cancel_job(id);
    return system::cancel_job(id);
}

std::expected<void, Error> retry_job(const std::string& id) {
    if (simulated_device()) return simulated::retry_job(id);
    return system::retry_job(id);
}

}  // namespace mirn::os_actions::printing
