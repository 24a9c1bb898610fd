/*
 * Checks a printer operation against what the device lists just before it runs. Queue operations
 * need their named queue still present. An enable or pause also needs the queue still in the
 * opposite paused state. Job operations need their job id still present. check_printer picks the
 * check by the operation's alternative, and printers_owned_operations passes it and
 * names_queue_or_job to checked_hand_off for the PrinterOperation type, with live printer access.
 */
#include "panes/printers/printer_checks.hpp"

#include <algorithm>

#include "preferences/overloaded.hpp"

namespace settings {

namespace {

namespace msg = executor_message;
namespace act = actions;

Refusal check_queue(const PrinterAccess& device, const std::string& name,
                    std::optional<bool> enabling) {
    auto queues = device.queues();
    // Matches on the projected queue name and takes the first queue with that exact name.
    auto queue = std::ranges::find(queues, name, &PrintQueueState::name);
    if (queue == queues.end()) return refuse(msg::kQueueGone);
    // Enabling is offered while a queue is paused, pausing while it is not.
    if (enabling && *enabling != queue->paused) return refuse(msg::kQueueChanged);
    return std::nullopt;
}

Refusal check_job(const PrinterAccess& device, const std::string& id) {
    auto jobs = device.job_ids();
    // Refuses with kJobGone unless the id is among the listed job ids.
    return refuse_unless(std::ranges::find(jobs, id) != jobs.end(), msg::kJobGone);
}

}  // namespace

Refusal check_printer(const act::PrinterOperation& operation, const PrinterAccess& device) {
    return std::visit(
        Overloaded{
            [&](const act::printer::SetDefault& op) {
                // With no expected direction, only the queue's presence is checked.
                return check_queue(device, op.name, std::nullopt);
            },
            [&](const act::printer::Remove& op) {
                return check_queue(device, op.name, std::nullopt);
            },
            [&](const act::printer::SetEnabled& op) {
                // The requested direction is passed on, so the paused state is compared as well.
                return check_queue(device, op.name, op.enabled);
            },
            [&](const act::printer::CancelJob& op) { return check_job(device, op.id); },
            [&](const act::printer::RetryJob& op) { return check_job(device, op.id); },
            [](const auto&) -> Refusal { return std::nullopt; },
        },
        operation);
}

namespace {

// The changes of a named queue or job, which CUPS is asked about first.
bool names_queue_or_job(const act::PrinterOperation& operation) {
    // These are the five alternatives check_printer checks. Refresh, Discover and any other
    // alternative fall through to no refusal there.
    return std::holds_alternative<act::printer::SetDefault>(operation) ||
           std::holds_alternative<act::printer::Remove>(operation) ||
           std::holds_alternative<act::printer::SetEnabled>(operation) ||
           std::holds_alternative<act::printer::CancelJob>(operation) ||
           std::holds_alternative<act::printer::RetryJob>(operation);
}

}  // namespace

std::span<const PaneOperation> printers_owned_operations() {
    return one_operation<
        actions::PrinterOperation,
        &operation_run::checked_hand_off<actions::PrinterOperation, &check_printer,
                                         &names_queue_or_job>,
        &bind_live_access<PrinterAccess, &live_printer_access>>();
}

}  // namespace settings
