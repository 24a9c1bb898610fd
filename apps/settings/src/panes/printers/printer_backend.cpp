/*
 * Implements LivePrinterBackend by forwarding each call to the function of the same name in
 * mirn::os_actions::printing. Each result passes through with_message, which gives it the
 * PrinterResult form the pane expects.
 */
#include "panes/printers/printer_backend.hpp"

namespace settings::panes::printers {
namespace {

namespace printing = mirn::os_actions::printing;
using mirn::os_actions::with_message;

}  // namespace

PrinterResult<std::vector<PrintQueue>> LivePrinterBackend::queues() const {
    return with_message(printing::queues());
}
PrinterResult<std::vector<PrintJob>> LivePrinterBackend::jobs() const {
    return with_message(printing::jobs());
}
PrinterResult<std::vector<DriverlessPrinter>> LivePrinterBackend::discover_driverless() const {
    return with_message(printing::discover_driverless());
}
PrinterResult<std::vector<Scanner>> LivePrinterBackend::scanners() const {
    return with_message(printing::scanners());
}
PrinterResult<void> LivePrinterBackend::add_driverless(const DriverlessPrinter& printer) const {
    // Only the printer's id and name reach the printing service; its other fields are not sent.
    return with_message(printing::add_driverless(printer.id, printer.name));
}
PrinterResult<void> LivePrinterBackend::set_default(const std::string& queue) const {
    return with_message(printing::set_default(queue));
}
PrinterResult<void> LivePrinterBackend::set_enabled(const std::string& queue, bool enabled) const {
    // The page's pause button passes true exactly when the queue last read as paused, and false
    // otherwise.
    return with_message(printing::set_enabled(queue, enabled));
}
PrinterResult<void> LivePrinterBackend::remove_queue(const std::string& queue) const {
    return with_message(printing::remove_queue(queue));
}
PrinterResult<void> LivePrinterBackend::cancel_job(const std::string& id) const {
    return with_message(printing::cancel_job(id));
}
PrinterResult<void> LivePrinterBackend::retry_job(const std::string& id) const {
    return with_message(printing::retry_job(id));
}

}  // namespace settings::panes::printers
