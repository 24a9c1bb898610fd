#include "panes/printers/printer_backend.hpp"

namespace settings::panes::printers {
namespace {

namespace printing = mirn::os_actions::printing;

template <class T>
PrinterResult<T> texts(std::expected<T, mirn::os_actions::Error> result) {
    if (!result) return std::unexpected(std::move(result.error().message));
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*result);
    }
}

}  // namespace

PrinterResult<std::vector<PrintQueue>> LivePrinterBackend::queues() const {
    return texts(printing::queues());
}
PrinterResult<std::vector<PrintJob>> LivePrinterBackend::jobs() const {
    return texts(printing::jobs());
}
PrinterResult<std::vector<DriverlessPrinter>> LivePrinterBackend::discover_driverless() const {
    return texts(printing::discover_driverless());
}
PrinterResult<std::vector<Scanner>> LivePrinterBackend::scanners() const {
    return texts(printing::scanners());
}
PrinterResult<void> LivePrinterBackend::add_driverless(const DriverlessPrinter& printer) const {
    return texts(printing::add_driverless(printer.id, printer.name));
}
PrinterResult<void> LivePrinterBackend::set_default(const std::string& queue) const {
    return texts(printing::set_default(queue));
}
PrinterResult<void> LivePrinterBackend::set_enabled(const std::string& queue, bool enabled) const {
    return texts(printing::set_enabled(queue, enabled));
}
PrinterResult<void> LivePrinterBackend::remove_queue(const std::string& queue) const {
    return texts(printing::remove_queue(queue));
}
PrinterResult<void> LivePrinterBackend::cancel_job(const std::string& id) const {
    return texts(printing::cancel_job(id));
}
PrinterResult<void> LivePrinterBackend::retry_job(const std::string& id) const {
    return texts(printing::retry_job(id));
}

}  // namespace settings::panes::printers
