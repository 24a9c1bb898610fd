/*
 * Implements the public printing operations by forwarding each one to the matching slot of the
 * Backend table chosen for the process, and computes a job's progress, which belongs to neither
 * backend.
 */
#include "os_actions/printing/printing_backend.hpp"

#include <algorithm>

#include "os_actions/device_backend.hpp"
#include "os_actions/printing/printing_simulated.hpp"
#include "os_actions/printing/printing_system.hpp"

// Every printing operation goes to the backend chosen for the process: the machine's print
// system, or the simulated device when one was asked for.
namespace mirn::os_actions::printing {

// The simulated table comes from one fill function; the system table is built from four.
const Backend& backend(Device device) {
    return backend_of<Backend>(
        device, {simulated::fill},
        {system::fill_reads, system::fill_changes, system::fill_discovery, system::fill_scanners});
}

std::optional<std::uint8_t> PrintJob::progress_percent() const {
    if (!impressions_completed || !impressions_total || *impressions_total == 0)
        return std::nullopt;
    // Widened to 64 bits so completed times 100 cannot overflow, and a zero total is refused above
    // so it is never divided by. Example: 3 of 4 gives 300 / 4 = 75; 5 of 4 gives 125, held to
    // 100.
    const std::uint64_t percent = std::uint64_t{*impressions_completed} * 100 / *impressions_total;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(percent, 100));
}

// Each wrapper calls backend() with its default, the chosen device.
std::expected<std::vector<PrintQueue>, Error> queues() { return backend().queues(); }

std::expected<std::vector<PrintJob>, Error> jobs() { return backend().jobs(); }

std::expected<std::vector<DriverlessPrinter>, Error> discover_driverless() {
    return backend().discover_driverless();
}

std::expected<std::vector<Scanner>, Error> scanners() { return backend().scanners(); }

std::expected<void, Error> add_driverless(const std::string& id, const std::string& name) {
    return backend().add_driverless(id, name);
}

std::expected<void, Error> set_default(const std::string& queue) {
    return backend().set_default(queue);
}

std::expected<void, Error> set_enabled(const std::string& queue, bool enabled) {
    return backend().set_enabled(queue, enabled);
}

std::expected<void, Error> remove_queue(const std::string& queue) {
    return backend().remove_queue(queue);
}

std::expected<void, Error> cancel_job(const std::string& id) { return backend().cancel_job(id); }

std::expected<void, Error> retry_job(const std::string& id) { return backend().retry_job(id); }

}  // namespace mirn::os_actions::printing
