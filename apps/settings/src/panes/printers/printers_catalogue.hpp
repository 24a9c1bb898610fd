#pragma once

// What the Printers section offers to automation after "open": "refresh" and "discover", one
// item per print queue and one per print job, each with the printer operations it allows.

#include <expected>
#include <vector>

#include "actions/resource.hpp"
#include "os_actions/printing/printing.hpp"
#include "resources/resource_tree.hpp"

namespace settings::panes::printers {

inline constexpr std::size_t kMaxCatalogueItems = 256;

// The section's actions and items for the given readings; a failed reading gives no items.
void add_printer_catalogue(mirn::actions::Resource& resource,
                           const std::expected<std::vector<mirn::os_actions::printing::PrintQueue>,
                                               mirn::os_actions::Error>& queues,
                           const std::expected<std::vector<mirn::os_actions::printing::PrintJob>,
                                               mirn::os_actions::Error>& jobs);

// The section catalogue of the pane table: the same, over the last known listing; never asks
// the printing service on the calling thread.
void printers_catalogue(mirn::actions::Resource& resource, const actions::CatalogueInputs& inputs);

}  // namespace settings::panes::printers
