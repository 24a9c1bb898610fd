/*
 * Builds the automation catalogue of the Printers section. It adds section-level refresh and
 * discover actions, then one child resource per queue and one per job, each carrying its printer
 * operations as action specs tagged "device-local" and "printers". add_printer_catalogue takes
 * readings that may have failed. printers_catalogue feeds it the last listing printer_listing
 * holds.
 */
#include "panes/printers/printers_catalogue.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "panes/printers/printer_listing.hpp"
#include "payloads/command_of.hpp"
#include "resources/spec_builders.hpp"

namespace settings::panes::printers {
namespace {

namespace ma = mirn::actions;
namespace op = actions::printer;
using actions::PrinterOperation;

// Item ids are the prefix followed by the queue name or job id, for example "settings.printer:"
// plus a queue name.
constexpr std::string_view kQueueItemPrefix = "settings.printer:";
constexpr std::string_view kQueueItemKind = "settings.printer";
constexpr std::string_view kJobItemPrefix = "settings.print-job:";
constexpr std::string_view kJobItemKind = "settings.print-job";

std::expected<ma::ActionSpec, ma::ActionError> printer_action(std::string id, std::string label,
                                                              const PrinterOperation& operation,
                                                              std::string_view item_tag) {
    std::vector<std::string> tags = {"device-local", "printers"};
    // Section actions pass an empty tag and so carry only the two common tags.
    if (!item_tag.empty()) tags.emplace_back(item_tag);
    return actions::operation_spec(std::move(id), std::move(label),
                                   actions::command_of<PrinterOperation>(), operation,
                                   std::move(tags));
}

ma::Resource queue_item(const mirn::os_actions::printing::PrintQueue& queue) {
    ma::Resource item(std::string(kQueueItemPrefix) + queue.name, std::string(kQueueItemKind),
                      queue.name);
    // Only a paused queue counts as stopped. Any other state offers pause.
    const bool stopped = queue.state == mirn::os_actions::printing::queue_paused;
    auto remove = printer_action("remove", "Remove printer", op::Remove{queue.name}, "live-queue");
    // Marked destructive only when the spec was built. An error is passed to with_action
    // unchanged.
    if (remove) remove = std::move(*remove).destructive();
    return std::move(item)
        .with_action(printer_action("set-default", "Set as default printer",
                                    op::SetDefault{queue.name}, "live-queue"))
        .with_action(printer_action(stopped ? "enable" : "pause",
                                    stopped ? "Enable printer" : "Pause printer",
                                    op::SetEnabled{queue.name, stopped}, "live-queue"))
        .with_action(std::move(remove));
}

ma::Resource job_item(const mirn::os_actions::printing::PrintJob& job) {
    ma::Resource item(std::string(kJobItemPrefix) + job.id, std::string(kJobItemKind), job.id);
    // Both actions are attached whatever the job's state, unlike the page's job buttons.
    return std::move(item)
        .with_action(printer_action("cancel", "Cancel print job", op::CancelJob{job.id}, "live-job"))
        .with_action(printer_action("retry", "Retry print job", op::RetryJob{job.id}, "live-job"));
}

}  // namespace

void add_printer_catalogue(ma::Resource& resource,
                           const std::expected<std::vector<mirn::os_actions::printing::PrintQueue>,
                                               mirn::os_actions::Error>& queues,
                           const std::expected<std::vector<mirn::os_actions::printing::PrintJob>,
                                               mirn::os_actions::Error>& jobs) {
    // with_action consumes the resource, so each result is assigned back.
    resource = std::move(resource)
                   .with_action(printer_action("refresh", "Refresh printers", op::Refresh{}, {}))
                   .with_action(printer_action("discover", "Find network printers",
                                               op::Discover{}, {}));
    if (queues) {
        // Queues and jobs are capped separately at kMaxCatalogueItems each, keeping the first ones
        // in list order.
        const std::size_t count = std::min(queues->size(), kMaxCatalogueItems);
        for (std::size_t i = 0; i < count; ++i) {
            resource = std::move(resource).with_child(queue_item((*queues)[i]));
        }
    }
    if (jobs) {
        const std::size_t count = std::min(jobs->size(), kMaxCatalogueItems);
        for (std::size_t i = 0; i < count; ++i) {
            resource = std::move(resource).with_child(job_item((*jobs)[i]));
        }
    }
}

void printers_catalogue(ma::Resource& resource, const actions::CatalogueInputs&) {
    // Before the first answer the section offers its actions without items.
    PrinterListing known = printer_listing().current().value_or(PrinterListing{});
    using Queues =
        std::expected<std::vector<mirn::os_actions::printing::PrintQueue>, mirn::os_actions::Error>;
    using Jobs =
        std::expected<std::vector<mirn::os_actions::printing::PrintJob>, mirn::os_actions::Error>;
    // The stored listing holds lists only, so both readings are successes here. A failure earlier
    // shows as no items.
    add_printer_catalogue(resource, Queues(std::move(known.queues)), Jobs(std::move(known.jobs)));
}

}  // namespace settings::panes::printers
