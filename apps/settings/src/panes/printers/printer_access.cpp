/*
 * Binds PrinterAccess to the device's printing service. It turns the service's queue and job
 * records into the plain names, paused flags and ids the operation checks use, either asked for
 * live or taken from the printer listing's last reading.
 */
#include "panes/printers/printer_access.hpp"

#include <utility>

#include "os_actions/printing/printing.hpp"
#include "panes/printers/printer_listing.hpp"

namespace settings {

namespace {

namespace printing = mirn::os_actions::printing;

// A queue counts as paused only when its state equals queue_paused; any other state reads as not
// paused.
std::vector<PrintQueueState> queue_states(const std::vector<printing::PrintQueue>& queues) {
    std::vector<PrintQueueState> states;
    states.reserve(queues.size());
    for (const auto& queue : queues) {
        states.push_back({queue.name, queue.state == printing::queue_paused});
    }
    return states;
}

std::vector<std::string> job_ids(const std::vector<printing::PrintJob>& jobs) {
    std::vector<std::string> ids;
    ids.reserve(jobs.size());
    for (const auto& job : jobs) ids.push_back(job.id);
    return ids;
}

std::vector<PrintQueueState> print_queues() {
    auto queues = printing::queues();
    // A failed read gives an empty list and its error is dropped, so a caller cannot tell it from
    // a device with no queues.
    return queues ? queue_states(*queues) : std::vector<PrintQueueState>{};
}

std::vector<std::string> print_job_ids() {
    auto jobs = printing::jobs();
    return jobs ? job_ids(*jobs) : std::vector<std::string>{};
}

std::shared_ptr<const PrinterAccess> last_read_printers() {
    auto known = panes::printers::printer_listing().latest_reading();
    if (!known) return nullptr;
    // The snapshot converts the lists once, here, and each of its functions returns a copy of
    // them; its own latest is null.
    return std::make_shared<const PrinterAccess>(
        PrinterAccess{[queues = queue_states(known->queues)] { return queues; },
                      [ids = job_ids(known->jobs)] { return ids; }, nullptr});
}

}  // namespace

PrinterAccess live_printer_access() { return {print_queues, print_job_ids, last_read_printers}; }

}  // namespace settings
