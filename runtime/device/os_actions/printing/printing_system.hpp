#pragma once

// For the implementation files of os_actions only: the printing operations on the machine's own
// print system: CUPS over IPP for queues and jobs (the server libcups names: CUPS_SERVER, else
// client.conf, else the local socket), DNS-SD through Avahi for driverless printers, and SANE's
// scanimage for scanners.

#include "os_actions/printing/printing.hpp"

namespace mirn::os_actions::printing::system {

std::expected<std::vector<PrintQueue>, Error> queues();
std::expected<std::vector<PrintJob>, Error> jobs();
std::expected<std::vector<DriverlessPrinter>, Error> discover_driverless();
std::expected<std::vector<Scanner>, Error> scanners();
std::expected<void, Error> add_driverless(const std::string& id, const std::string& name);
std::expected<void, Error> set_default(const std::string& queue);
std::expected<void, Error> set_enabled(const std::string& queue, bool enabled);
std::expected<void, Error> remove_queue(const std::string& queue);
std::expected<void, Error> cancel_job(const std::string& id);
std::expected<void, Error> retry_job(const std::string& id);

}  // namespace mirn::os_actions::printing::system
