#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panes/kit/list_reading.hpp"
#include "panes/printers/printer_backend.hpp"

namespace settings::panes::printers {

// What the printers page shows. UI thread only.
struct PrintersState {
    std::vector<PrintQueue> queues;
    std::vector<PrintJob> jobs;
    // Whether the queues and the jobs were read; a list that was not is never shown as empty.
    ListReading queues_reading = ListReading::pending;
    ListReading jobs_reading = ListReading::pending;
    // The last discovery's result, kept until the next one.
    std::vector<DriverlessPrinter> discovered;
    std::vector<Scanner> scanners;
    // The queue whose removal waits for "Remove printer".
    std::optional<std::string> remove_pending;
    // The last problem reading the status or discovering, shown in the "Printer needs
    // attention" card; the next read or discovery replaces it.
    std::optional<std::string> notice;
    // Why the last queue or job change failed. Only the next change replaces it: the status read
    // that every change starts must not wipe it.
    std::optional<std::string> change_failure;
    // The control whose press that change answered: the failure is said in its printer's or
    // job's block, under the press, so that nothing above the rows grows and moves the buttons
    // the person is about to press again. A change asked by automation, or of an item no longer
    // listed, is said in the attention card.
    std::optional<std::string> change_failure_at;
    // Why the last discovery failed, shown in the nearby printers' own card until the next one:
    // the status reads every few seconds must not wipe the answer to the person's search.
    std::optional<std::string> discovery_failure;
    // That failure answered the person's press of Find printers and is said by the button: the
    // card does not say it a second time.
    bool discovery_failure_answered = false;
    // Why the last scanner listing failed, shown in the scanners' own card.
    std::optional<std::string> scanner_failure;
    // A refresh the person asked for is under way; the reading the page takes every few
    // seconds by itself renames nothing and says nothing.
    bool refreshing = false;
    bool discovering = false;
    // Whether a discovery has ended, so that an empty list says nothing was found.
    bool searched = false;
    bool listing_scanners = false;

    bool operator==(const PrintersState&) const = default;
};

// The control keys of the state's lists, made distinct in list order.
struct PrinterKeys {
    std::vector<std::string> queues;
    std::vector<std::string> jobs;
    std::vector<std::string> discovered;

    static PrinterKeys of(const PrintersState& state);
};

}  // namespace settings::panes::printers
