/*
 * Derives the control keys for a page state: each list's queue names or job and found-printer ids
 * are collected in list order and passed through distinct_keys, giving three key lists that line
 * up index by index with the state's lists.
 */
#include "panes/printers/printers_state.hpp"

#include "panes/printers/printer_keys.hpp"

namespace settings::panes::printers {
namespace {

template <class T, class Name>
std::vector<std::string> keys_of(const std::vector<T>& items, Name name) {
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const T& item : items) names.push_back(name(item));
    return distinct_keys(names);
}

}  // namespace

PrinterKeys PrinterKeys::of(const PrintersState& state) {
    return PrinterKeys{
        keys_of(state.queues, [](const PrintQueue& queue) { return queue.name; }),
        keys_of(state.jobs, [](const PrintJob& job) { return job.id; }),
        keys_of(state.discovered, [](const DriverlessPrinter& printer) { return printer.id; }),
    };
}

}  // namespace settings::panes::printers
