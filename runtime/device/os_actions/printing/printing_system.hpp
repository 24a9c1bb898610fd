#pragma once

// For printing_backend.cpp only: the printing operations on the machine's own print system,
// filled into the backend table by the files that hold them: CUPS over IPP for queues and jobs
// (the server libcups names: CUPS_SERVER, else client.conf, else the local socket), DNS-SD
// through Avahi for driverless printers, and SANE's scanimage for scanners.

#include "os_actions/printing/printing_backend.hpp"

namespace mirn::os_actions::printing::system {

// Queues and jobs (cups_read.cpp).
void fill_reads(Backend& slots);
// Changes to queues and jobs (cups_change.cpp).
void fill_changes(Backend& slots);
// Driverless printers found on the network and adding them (cups_discovery.cpp).
void fill_discovery(Backend& slots);
// Scanners (sane_scanners.cpp).
void fill_scanners(Backend& slots);

}  // namespace mirn::os_actions::printing::system
