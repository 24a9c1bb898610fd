#pragma once

// The print queues and jobs the catalogue last saw, read off the UI thread (see LatestListing):
// at start, whenever the page reads them, and when a listing finds them stale.

#include <vector>

#include "os_actions/printing/printing.hpp"
#include "panes/kit/latest_listing.hpp"

namespace settings::panes::printers {

// A part whose reading failed is empty: a failed reading gives no items.
struct PrinterListing {
    std::vector<mirn::os_actions::printing::PrintQueue> queues;
    std::vector<mirn::os_actions::printing::PrintJob> jobs;
};

// Asks the printing service now; blocks, so only ever on a worker.
PrinterListing read_printer_listing();

LatestListing<PrinterListing>& printer_listing();

// Starts a load for the pane table at start of the program; never waits.
void start_printer_listing();

}  // namespace settings::panes::printers
