/*
 * Declares the interface through which the printers pane reaches the printing system, along with
 * its live implementation. Each method returns a PrinterResult: on success the listing, or nothing
 * for a change, and on failure a message. The pane captures its backend into a worker job and runs
 * one method there. It takes the result back on its own thread when the job finishes.
 */
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "os_actions/printing/printing.hpp"

namespace settings::panes::printers {

using mirn::os_actions::printing::DriverlessPrinter;
using mirn::os_actions::printing::PrintJob;
using mirn::os_actions::printing::PrintQueue;
using mirn::os_actions::printing::Scanner;

// A std::expected with a std::string error; PrinterResult<void> carries only success or the
// message.
template <class T>
using PrinterResult = std::expected<T, std::string>;

// The printers pane's way to the printing system; every failure is a text for the person. All
// calls block until the system answers: the pane makes every call on its workers. Thread-safe.
class PrinterBackend {
  public:
    // Virtual so that a backend can be destroyed through a PrinterBackend pointer, the way the
    // pane holds it.
    virtual ~PrinterBackend() = default;

    virtual PrinterResult<std::vector<PrintQueue>> queues() const = 0;
    virtual PrinterResult<std::vector<PrintJob>> jobs() const = 0;
    // An entry this returns is what add_driverless takes.
    virtual PrinterResult<std::vector<DriverlessPrinter>> discover_driverless() const = 0;
    virtual PrinterResult<std::vector<Scanner>> scanners() const = 0;
    virtual PrinterResult<void> add_driverless(const DriverlessPrinter& printer) const = 0;
    // Queue arguments are queue names, as in PrintQueue::name; the job calls take PrintJob::id
    // values.
    virtual PrinterResult<void> set_default(const std::string& queue) const = 0;
    virtual PrinterResult<void> set_enabled(const std::string& queue, bool enabled) const = 0;
    virtual PrinterResult<void> remove_queue(const std::string& queue) const = 0;
    virtual PrinterResult<void> cancel_job(const std::string& id) const = 0;
    virtual PrinterResult<void> retry_job(const std::string& id) const = 0;
};

// The device's printing system, through mirn::os_actions::printing. Holds no state.
class LivePrinterBackend final : public PrinterBackend {
  public:
    PrinterResult<std::vector<PrintQueue>> queues() const override;
    PrinterResult<std::vector<PrintJob>> jobs() const override;
    PrinterResult<std::vector<DriverlessPrinter>> discover_driverless() const override;
    PrinterResult<std::vector<Scanner>> scanners() const override;
    PrinterResult<void> add_driverless(const DriverlessPrinter& printer) const override;
    PrinterResult<void> set_default(const std::string& queue) const override;
    PrinterResult<void> set_enabled(const std::string& queue, bool enabled) const override;
    PrinterResult<void> remove_queue(const std::string& queue) const override;
    PrinterResult<void> cancel_job(const std::string& id) const override;
    PrinterResult<void> retry_job(const std::string& id) const override;
};

}  // namespace settings::panes::printers
