#pragma once

// What the Printers pane's operation checks ask of the device: the print queues and jobs.
// live_printer_access() binds it; tests may stand in.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace settings {

struct PrintQueueState {
    std::string name;
    bool paused = false;
};

struct PrinterAccess {
    // An unreadable list reads as empty. Both ask the printing service: only on a worker.
    std::function<std::vector<PrintQueueState>()> queues;
    std::function<std::vector<std::string>()> job_ids;
    // The same, answered from the queues and jobs as last read, without asking; null before the
    // first reading.
    std::function<std::shared_ptr<const PrinterAccess>()> latest;
};

PrinterAccess live_printer_access();

}  // namespace settings
