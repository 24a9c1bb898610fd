#pragma once

// For the CUPS files of os_actions only: the queues and jobs of CUPS's replies as the printing
// operations' records.

#include <optional>

#include "os_actions/printing/cups_server.hpp"
#include "os_actions/printing/printing.hpp"

namespace mirn::os_actions::printing::cups {

// A queue of a CUPS-Get-Printers reply. Reasons are the queue's own ("none" is none); a stopped
// queue reads Paused, one whose printer reports itself offline Offline.
PrintQueue queue_from(const Attributes& attributes);
// A job of a Get-Jobs reply, named as lp names it ("Queue-12"); none without a job number.
std::optional<PrintJob> job_from(const Attributes& attributes);

}  // namespace mirn::os_actions::printing::cups
