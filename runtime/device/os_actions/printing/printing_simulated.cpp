/*
 * Runs the printing operations against the "printing" section of the simulated device document
 * instead of a print system. Reads go through detail::read_section and turn stored records into
 * the public types; changes go through change_record, which saves the section only when the
 * operation succeeds, and discovery changes the whole document because it also consults the
 * network section. Queue states and their reasons are never stored: each read derives them from a
 * queue's enabled and online flags, its jobs and its supply levels. Discovery records which
 * network printers it found, and adding a driverless queue accepts only those. fill hands every
 * operation to the backend table.
 */
#include "os_actions/printing/printing_simulated.hpp"

#include <algorithm>

#include "os_actions/device_access.hpp"
#include "os_actions/network/network_state.hpp"
#include "os_actions/printing/printing_names.hpp"
#include "os_actions/printing/printing_record.hpp"

// The printing operations on the simulated device document.
namespace mirn::os_actions::printing::simulated {
namespace {

using detail::fail;
using detail::Json;
using stored::Job;
using stored::Printing;
using stored::Queue;

constexpr std::string_view kSection = "printing";

// A job that ended (canceled, failed or completed) stays listed, after those still to print, as
// CUPS keeps its history: it can be printed again.
bool job_ended(const Job& job) {
    return job.state == job_canceled || job.state == job_failed || job.state == job_completed;
}

// Templated so it serves both a const Printing, giving a const Queue*, and a mutable one, giving a
// Queue*; names match exactly and the first equal one is taken.
template <class P>
auto* find_queue(P& printing, const std::string& name) {
    const auto found = std::ranges::find(printing.queues, name, &Queue::name);
    return found == printing.queues.end() ? nullptr : &*found;
}

// As find_queue, by job id.
template <class P>
auto* find_job(P& printing, const std::string& id) {
    const auto found = std::ranges::find(printing.jobs, id, &Job::id);
    return found == printing.jobs.end() ? nullptr : &*found;
}

// Example: a disabled queue that is also offline reads as paused; an enabled, online queue with
// any job of its name in job_printing reads as printing.
std::uint8_t state_of(const Queue& queue, const std::vector<Job>& jobs) {
    // A stopped queue is the person's to resume, whatever else it reports, as CUPS tells it.
    if (!queue.enabled) return queue_paused;
    if (!queue.online) return queue_offline;
    for (const Job& job : jobs) {
        if (job.printer == queue.name && job.state == job_printing) return queue_printing;
    }
    return queue_ready;
}

// At most one supply warning is added however many supplies are low, and a supply without a level
// never counts. Example: levels 40 and 10 give {"marker-supply-low-warning"}; a ready queue with
// no low supply gives {"none"}.
std::vector<std::string> reasons_of(const Queue& queue, std::uint8_t state) {
    std::vector<std::string> reasons;
    if (state == queue_offline) reasons.emplace_back("offline-report");
    if (state == queue_paused) reasons.emplace_back("paused");
    if (queue.supplies) {
        for (const stored::Supply& supply : *queue.supplies) {
            if (supply.level && *supply.level < 15) {
                reasons.emplace_back("marker-supply-low-warning");
                break;
            }
        }
    }
    if (reasons.empty()) reasons.emplace_back("none");
    return reasons;
}

std::unexpected<Error> unknown_queue(const std::string& name) {
    return fail(ErrorKind::NotFound, "printer queue \"" + name + "\" does not exist");
}

std::unexpected<Error> unknown_job(const std::string& id) {
    return fail(ErrorKind::NotFound, "print job " + id + " does not exist");
}

// Jobs of a queue that cannot print wait with the reason the queue gives.
void settle_jobs(Printing& printing) {
    const std::vector<std::string> stopped = {"printer-stopped"};
    for (Job& job : printing.jobs) {
        if (job_ended(job)) continue;
        const Queue* queue = find_queue(printing, job.printer);
        // Jobs whose queue no longer exists are left as they are.
        if (queue == nullptr) continue;
        // Pausing moves waiting and printing jobs to stopped with "printer-stopped"; resuming
        // returns to waiting only jobs stopped with exactly that one reason, so a job stopped for
        // another cause stays stopped.
        if (!queue->enabled && (job.state == job_waiting || job.state == job_printing)) {
            job.state = job_stopped;
            job.state_reasons = stopped;
        } else if (queue->enabled && job.state == job_stopped && job.state_reasons == stopped) {
            job.state = job_waiting;
            job.state_reasons = {"none"};
        }
    }
}

// Runs `fn(printing) -> expected<T>` on the printing section and saves it when that succeeds.
template <class F>
auto change_printing(F&& fn) {
    return detail::change_record<Printing>(kSection, std::forward<F>(fn));
}

// Queues are listed in stored order; a missing model or location becomes an empty string.
std::expected<std::vector<PrintQueue>, Error> queues() {
    return detail::read_section<Printing>(
        kSection, [](const Printing& printing) -> std::expected<std::vector<PrintQueue>, Error> {
            std::vector<PrintQueue> list;
            for (const Queue& q : printing.queues) {
                PrintQueue queue;
                queue.name = q.name;
                queue.state = state_of(q, printing.jobs);
                queue.state_reasons = reasons_of(q, queue.state);
                if (q.supplies) {
                    std::vector<PrinterSupply> supplies;
                    for (const stored::Supply& s : *q.supplies) {
                        supplies.push_back(PrinterSupply{s.name, s.color, s.level});
                    }
                    queue.supplies = std::move(supplies);
                }
                queue.live_details = q.live_details;
                queue.message = q.message;
                queue.is_default = q.is_default;
                queue.accepting_jobs = q.accepting_jobs;
                queue.model = q.model.value_or("");
                queue.location = q.location.value_or("");
                list.push_back(std::move(queue));
            }
            return list;
        });
}

std::expected<std::vector<PrintJob>, Error> jobs() {
    return detail::read_section<Printing>(
        kSection, [](const Printing& printing) -> std::expected<std::vector<PrintJob>, Error> {
            std::vector<PrintJob> list;
            // Two passes list unfinished jobs first, then ended ones, each in stored order.
            // Example: stored [A completed, B waiting] lists as [B, A]. held_indefinitely is
            // always false here.
            for (const bool ended : {false, true}) {
                for (const Job& j : printing.jobs) {
                    if (job_ended(j) != ended) continue;
                    list.push_back(PrintJob{j.id, j.title, j.user, j.printer, j.state_reasons,
                                            j.impressions_completed, j.impressions_total, j.size,
                                            j.state, false});
                }
            }
            return list;
        });
}

std::expected<std::vector<DriverlessPrinter>, Error> discover_driverless() {
    // Uses change_device rather than change_record because it reads the network section's
    // connectivity as well as writing the printing section; with no connectivity it fails before
    // touching anything.
    return detail::change_device(
        [](Json& doc) -> std::expected<std::vector<DriverlessPrinter>, Error> {
            auto online = network::detail::connectivity(doc);
            if (!online) return std::unexpected(std::move(online.error()));
            if (*online == network::kConnectivityNone) {
                return fail(ErrorKind::Unavailable, "printer discovery needs a network connection");
            }
            auto printing = detail::read_record<Printing>(doc, kSection);
            if (!printing) return std::unexpected(std::move(printing.error()));
            std::vector<DriverlessPrinter> found;
            // The found set is replaced, not added to: every stored network printer counts as
            // found, and its id is what add_driverless later checks.
            printing->discovered.clear();
            for (const stored::NetworkPrinter& p : printing->network_printers) {
                found.push_back(DriverlessPrinter{p.id, p.name, p.model});
                printing->discovered.push_back(p.id);
            }
            detail::write_record(doc, kSection, *printing);
            return found;
        });
}

std::expected<std::vector<Scanner>, Error> scanners() {
    return detail::read_section<Printing>(
        kSection, [](const Printing& printing) -> std::expected<std::vector<Scanner>, Error> {
            std::vector<Scanner> list;
            for (const stored::Scanner& s : printing.scanners) {
                list.push_back(Scanner{s.device, s.name});
            }
            return list;
        });
}

std::expected<void, Error> add_driverless(const std::string& id, const std::string& name) {
    if (id.rfind("ipp://", 0) != 0 && id.rfind("ipps://", 0) != 0) {
        return fail(ErrorKind::Invalid, "\"" + id + "\" is not an IPP printer address");
    }
    return change_printing([&](Printing& printing) -> std::expected<void, Error> {
        const auto printer =
            std::ranges::find(printing.network_printers, id, &stored::NetworkPrinter::id);
        // The printer must be both known and listed by the last discovery; one known but not yet
        // discovered is NotFound too.
        if (printer == printing.network_printers.end() ||
            std::ranges::find(printing.discovered, id) == printing.discovered.end()) {
            return fail(ErrorKind::NotFound, "printer " + id + " was not found on the network");
        }
        std::string queue = names::queue_name_for(name.empty() ? printer->name : name);
        const std::string base = queue;
        // Taken names get a numeric suffix starting at 2: with "Office" and "Office_2" present,
        // the new queue is "Office_3".
        for (int n = 2; find_queue(printing, queue) != nullptr; ++n) {
            queue = base + "_" + std::to_string(n);
        }
        Queue added;
        added.name = queue;
        // Without a model the printer's own name stands in as the model.
        added.model = printer->model.value_or(printer->name);
        added.uri = id;
        added.location = "";
        // The first queue added becomes the default.
        added.is_default = printing.queues.empty();
        added.live_details = true;
        // An empty list rather than none, so the listed queue carries an empty supplies list.
        added.supplies = std::vector<stored::Supply>{};
        printing.queues.push_back(std::move(added));
        return {};
    });
}

std::expected<void, Error> set_default(const std::string& queue) {
    return change_printing([&](Printing& printing) -> std::expected<void, Error> {
        // An unknown name fails before any flag changes; otherwise exactly one queue is left
        // default.
        if (find_queue(printing, queue) == nullptr) return unknown_queue(queue);
        for (Queue& q : printing.queues) q.is_default = q.name == queue;
        return {};
    });
}

std::expected<void, Error> set_enabled(const std::string& queue, bool enabled) {
    return change_printing([&](Printing& printing) -> std::expected<void, Error> {
        Queue* q = find_queue(printing, queue);
        if (q == nullptr) return unknown_queue(queue);
        q->enabled = enabled;
        // Pausing sets the message "Paused"; resuming clears the message, whatever it was.
        q->message = enabled ? std::nullopt : std::optional<std::string>("Paused");
        // Jobs are settled after the flag changes so their states match the queue in the same
        // save.
        settle_jobs(printing);
        return {};
    });
}

std::expected<void, Error> remove_queue(const std::string& queue) {
    return change_printing([&](Printing& printing) -> std::expected<void, Error> {
        const auto it = std::ranges::find(printing.queues, queue, &Queue::name);
        if (it == printing.queues.end()) return unknown_queue(queue);
        const bool was_default = it->is_default;
        printing.queues.erase(it);
        // When the default queue goes, the first remaining one becomes default; removing the last
        // leaves none.
        if (was_default && !printing.queues.empty()) printing.queues.front().is_default = true;
        // Removing a queue purges its jobs, ended or not, as CUPS does.
        std::erase_if(printing.jobs, [&](const Job& job) { return job.printer == queue; });
        return {};
    });
}

std::expected<void, Error> cancel_job(const std::string& id) {
    return change_printing([&](Printing& printing) -> std::expected<void, Error> {
        Job* job = find_job(printing, id);
        if (job == nullptr) return unknown_job(id);
        // Only jobs that have ended are refused; any other job can be canceled.
        if (job_ended(*job)) {
            return fail(ErrorKind::Conflict, "print job " + id + " has already ended");
        }
        job->state = job_canceled;
        job->state_reasons = {"job-canceled-by-user"};
        return {};
    });
}

std::expected<void, Error> retry_job(const std::string& id) {
    return change_printing([&](Printing& printing) -> std::expected<void, Error> {
        Job* job = find_job(printing, id);
        if (job == nullptr) return unknown_job(id);
        // Stopped, canceled, failed and completed jobs can be retried; waiting, held, printing and
        // unknown ones are a Conflict.
        if (job->state != job_stopped && !job_ended(*job)) {
            return fail(ErrorKind::Conflict, "print job " + id + " is not stopped or ended");
        }
        const Queue* queue = find_queue(printing, job->printer);
        // The job's queue must still exist and be enabled, otherwise NotFound or Conflict.
        if (queue == nullptr) return unknown_queue(job->printer);
        if (!queue->enabled) {
            return fail(ErrorKind::Conflict,
                        "printer queue \"" + queue->name + "\" is paused; resume it first");
        }
        job->state = job_waiting;
        job->state_reasons = {"none"};
        // Only the completed count restarts; the total is kept. Example: a stopped job at 3 of 10
        // becomes waiting at 0 of 10.
        job->impressions_completed = 0;
        return {};
    });
}

}  // namespace

// Fills every slot of the table with this file's operations.
void fill(Backend& slots) {
    slots.queues = queues;
    slots.jobs = jobs;
    slots.discover_driverless = discover_driverless;
    slots.scanners = scanners;
    slots.add_driverless = add_driverless;
    slots.set_default = set_default;
    slots.set_enabled = set_enabled;
    slots.remove_queue = remove_queue;
    slots.cancel_job = cancel_job;
    slots.retry_job = retry_job;
}

}  // namespace mirn::os_actions::printing::simulated
