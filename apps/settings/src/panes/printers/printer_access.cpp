#include "panes/printers/printer_access.hpp"

#include <utility>

#include "os_actions/printing/printing.hpp"

namespace settings {

namespace {

std::vector<PrintQueueState> print_queues() {
    std::vector<PrintQueueState> states;
    auto queues = mirn::os_actions::printing::queues();
    if (!queues) return states;
    for (auto& queue : *queues) {
        states.push_back(
            {std::move(queue.name), queue.state == mirn::os_actions::printing::queue_paused});
    }
    return states;
}

std::vector<std::string> print_job_ids() {
    std::vector<std::string> ids;
    auto jobs = mirn::os_actions::printing::jobs();
    if (!jobs) return ids;
    for (auto& job : *jobs) ids.push_back(std::move(job.id));
    return ids;
}

}  // namespace

PrinterAccess live_printer_access() { return {print_queues, print_job_ids}; }

}  // namespace settings
