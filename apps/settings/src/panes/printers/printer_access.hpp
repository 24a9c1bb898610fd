#pragma once

// What the Printers pane's operation checks ask of the device: the print queues and jobs.
// live_printer_access() binds it; tests may stand in.

#include <functional>
#include <string>
#include <vector>

namespace settings {

struct PrintQueueState {
    std::string name;
    bool paused = false;
};

struct PrinterAccess {
    // An unreadable list reads as empty.
    std::function<std::vector<PrintQueueState>()> queues;
    std::function<std::vector<std::string>()> job_ids;
};

PrinterAccess live_printer_access();

}  // namespace settings
