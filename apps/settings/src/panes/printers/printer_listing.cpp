/*
 * Reads queues and jobs from the printing service into one PrinterListing, kept in a single
 * LatestListing with a three-second interval.
 */
#include "panes/printers/printer_listing.hpp"

namespace settings::panes::printers {

namespace printing = mirn::os_actions::printing;

PrinterListing read_printer_listing() {
    auto queues = printing::queues();
    auto jobs = printing::jobs();
    // A failed part becomes an empty list.
    return PrinterListing{queues ? std::move(*queues) : std::vector<printing::PrintQueue>{},
                          jobs ? std::move(*jobs) : std::vector<printing::PrintJob>{}};
}

LatestListing<PrinterListing>& printer_listing() {
    static LatestListing<PrinterListing> listing(read_printer_listing, std::chrono::seconds(3));
    return listing;
}

void start_printer_listing() { printer_listing().refresh(); }

}  // namespace settings::panes::printers
