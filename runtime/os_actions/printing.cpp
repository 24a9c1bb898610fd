/*
 * Presents and edits print queues, jobs, scanners and network printers kept under "printing" in
 * the device JSON document. Reads run through read_device and every change runs through
 * change_device, each with a lambda over the whole document. Queue state and reasons are not
 * stored; each read derives them from the online and enabled flags, the jobs list and supply
 * levels. Canceled and completed jobs stay in the document but are hidden and treated as unknown.
 * A network printer can be added only after discover_driverless has recorded its id in
 * "discovered".
 */
#include "os_actions/printing.hpp"

#include <algorithm>
#include <cctype>

#include "os_actions/device_access.hpp"
#include "os_actions/network_state.hpp"

namespace os_actions::printing {
namespace {

using detail::change_device;
using detail::fail;
using detail::find_by;
using detail::Json;
using detail::optional_number;
using detail::optional_text;
using detail::read_device;

// Canceled and completed jobs stay in the document but are hidden from listings and treated as
// unknown by cancel and retry.
bool job_listed(const Json& job) {
    const auto state = job.at("state").get<std::uint8_t>();
    return state != job_canceled && state != job_completed;
}

// Precedence is offline, then paused, then printing, then ready. An offline queue therefore
// reports offline even when it is also disabled or has a job printing.
std::uint8_t state_of(const Json& queue, const Json& jobs) {
    if (!queue.at("online").get<bool>()) return queue_offline;
    if (!queue.at("enabled").get<bool>()) return queue_paused;
    for (const Json& job : jobs) {
        if (job.at("printer") == queue.at("name") && job.at("state") == job_printing) {
            return queue_printing;
        }
    }
    return queue_ready;
}

// At most one supply warning is added, however many supplies are low. A level of 14 triggers it; a
// level of 15 or a missing level does not. A ready or printing queue with no low supply reports
// the single reason "none".
std::vector<std::string> reasons_of(const Json& queue, std::uint8_t state) {
    std::vector<std::string> reasons;
    if (state == queue_offline) reasons.emplace_back("offline-report");
    if (state == queue_paused) reasons.emplace_back("paused");
    if (queue.at("supplies").is_array()) {
        for (const Json& supply : queue.at("supplies")) {
            if (supply.at("level").is_number() && supply.at("level").get<int>() < 15) {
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
void settle_jobs(Json& printing) {
    for (Json& job : printing.at("jobs")) {
        if (!job_listed(job)) continue;
        const Json* queue =
            find_by(printing.at("queues"), "name", job.at("printer").get<std::string>());
        if (queue == nullptr) continue;
        const auto state = job.at("state").get<std::uint8_t>();
        if (!queue->at("enabled").get<bool>() && (state == job_waiting || state == job_printing)) {
            job["state"] = job_stopped;
            job["state_reasons"] = Json::array({"printer-stopped"});
        } else if (queue->at("enabled").get<bool>() && state == job_stopped &&
                   job.at("state_reasons") == Json::array({"printer-stopped"})) {
            job["state"] = job_waiting;
            job["state_reasons"] = Json::array({"none"});
        }
    }
}

// A queue name CUPS accepts: printable, no space, slash or '#'; made from a printer's name.
std::string queue_name_for(const std::string& printer_name) {
    // Every byte that is not an ASCII letter, digit or '-' becomes '_'. For example, "Office Laser
    // #2" becomes "Office_Laser__2", and an empty name becomes "Printer".
    std::string name;
    for (unsigned char c : printer_name)
        name.push_back(std::isalnum(c) || c == '-' ? static_cast<char>(c) : '_');
    return name.empty() ? std::string("Printer") : name;
}

}  // namespace

// The product is formed in 64 bits so that a 32-bit count times 100 cannot overflow. For example,
// 3 of 8 impressions gives 300 / 8 = 37. A count past the total, such as 12 of 10, gives 120,
// which is capped at 100. A missing count or a zero total gives nullopt.
std::optional<std::uint8_t> PrintJob::progress_percent() const {
    if (!impressions_completed || !impressions_total || *impressions_total == 0)
        return std::nullopt;
    const std::uint64_t percent = std::uint64_t{*impressions_completed} * 100 / *impressions_total;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(percent, 100));
}

std::expected<std::vector<PrintQueue>, Error> queues() {
    return read_device([](const Json& doc) -> std::expected<std::vector<PrintQueue>, Error> {
        const Json& printing = doc.at("printing");
        std::vector<PrintQueue> list;
        for (const Json& q : printing.at("queues")) {
            PrintQueue queue;
            queue.name = q.at("name").get<std::string>();
            // State is derived on each read from the queue flags and the current jobs, not read
            // from a stored field.
            queue.state = state_of(q, printing.at("jobs"));
            queue.state_reasons = reasons_of(q, queue.state);
            // Supplies stay unset when the document has no supply array, which is kept distinct
            // from an empty list.
            if (q.at("supplies").is_array()) {
                std::vector<PrinterSupply> supplies;
                for (const Json& s : q.at("supplies")) {
                    supplies.push_back(PrinterSupply{s.at("name").get<std::string>(),
                                                     s.at("color").get<std::string>(),
                                                     optional_number<std::uint8_t>(s, "level")});
                }
                queue.supplies = std::move(supplies);
            }
            queue.live_details = q.at("live_details").get<bool>();
            queue.message = optional_text(q, "message");
            queue.is_default = q.at("is_default").get<bool>();
            queue.accepting_jobs = q.at("accepting_jobs").get<bool>();
            // model and location fall back to empty text when absent, unlike the other fields,
            // which must be present.
            queue.model = q.value("model", "");
            queue.location = q.value("location", "");
            list.push_back(std::move(queue));
        }
        return list;
    });
}

std::expected<std::vector<PrintJob>, Error> jobs() {
    return read_device([](const Json& doc) -> std::expected<std::vector<PrintJob>, Error> {
        std::vector<PrintJob> list;
        for (const Json& j : doc.at("printing").at("jobs")) {
            if (!job_listed(j)) continue;
            list.push_back(PrintJob{
                j.at("id").get<std::string>(), j.at("title").get<std::string>(),
                j.at("user").get<std::string>(), j.at("printer").get<std::string>(),
                j.at("state_reasons").get<std::vector<std::string>>(),
                optional_number<std::uint32_t>(j, "impressions_completed"),
                optional_number<std::uint32_t>(j, "impressions_total"),
                j.at("size").get<std::uint64_t>(), optional_number<std::uint8_t>(j, "state")});
        }
        return list;
    });
}

// This function changes the document even though it reports a list: it replaces the whole
// "discovered" list with the ids found now. It fails before touching anything when there is no
// network connectivity.
std::expected<std::vector<DriverlessPrinter>, Error> discover_driverless() {
    return change_device([](Json& doc) -> std::expected<std::vector<DriverlessPrinter>, Error> {
        Json& printing = doc.at("printing");
        if (network::detail::connectivity(doc) == network::connectivity_none) {
            return fail(ErrorKind::Unavailable, "printer discovery needs a network connection");
        }
        std::vector<DriverlessPrinter> found;
        Json discovered = Json::array();
        for (const Json& p : printing.at("network_printers")) {
            found.push_back(DriverlessPrinter{p.at("id").get<std::string>(),
                                              p.at("name").get<std::string>(),
                                              optional_text(p, "model")});
            discovered.push_back(p.at("id"));
        }
        printing["discovered"] = std::move(discovered);
        return found;
    });
}

std::expected<std::vector<Scanner>, Error> scanners() {
    return read_device([](const Json& doc) -> std::expected<std::vector<Scanner>, Error> {
        std::vector<Scanner> list;
        for (const Json& s : doc.at("printing").at("scanners")) {
            list.push_back(
                Scanner{s.at("device").get<std::string>(), s.at("name").get<std::string>()});
        }
        return list;
    });
}

std::expected<void, Error> add_driverless(const std::string& id, const std::string& name) {
    if (id.rfind("ipp://", 0) != 0 && id.rfind("ipps://", 0) != 0) {
        return fail(ErrorKind::Invalid, "\"" + id + "\" is not an IPP printer address");
    }
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& printing = doc.at("printing");
        const Json& discovered = printing.at("discovered");
        const Json* printer = find_by(printing.at("network_printers"), "id", id);
        // The printer must be in the current network list and also among the ids recorded by the
        // last discover_driverless call.
        if (printer == nullptr ||
            std::find(discovered.begin(), discovered.end(), Json(id)) == discovered.end()) {
            return fail(ErrorKind::NotFound, "printer " + id + " was not found on the network");
        }
        std::string queue =
            queue_name_for(name.empty() ? printer->at("name").get<std::string>() : name);
        const std::string base = queue;
        // A taken name gets a numbered suffix starting at 2. For example, if "Office" exists the
        // new queue is "Office_2", and then "Office_3" if that is taken too.
        for (int n = 2; find_by(printing.at("queues"), "name", queue) != nullptr; ++n) {
            queue = base + "_" + std::to_string(n);
        }
        // The first queue added becomes the default.
        const bool first = printing.at("queues").empty();
        printing.at("queues").push_back(
            {{"name", queue},
             {"model", printer->value("model", Json()).is_string() ? printer->at("model")
                                                                   : printer->at("name")},
             {"uri", id},
             {"location", ""},
             {"is_default", first},
             {"enabled", true},
             {"online", true},
             {"accepting_jobs", true},
             {"message", nullptr},
             {"live_details", true},
             {"supplies", Json::array()}});
        return {};
    });
}

std::expected<void, Error> set_default(const std::string& queue) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& queues = doc.at("printing").at("queues");
        if (find_by(queues, "name", queue) == nullptr) return unknown_queue(queue);
        // Exactly the named queue ends up as default and every other queue is cleared. An unknown
        // name changes nothing.
        for (Json& q : queues) q["is_default"] = q.at("name") == queue;
        return {};
    });
}

std::expected<void, Error> set_enabled(const std::string& queue, bool enabled) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& printing = doc.at("printing");
        Json* q = find_by(printing.at("queues"), "name", queue);
        if (q == nullptr) return unknown_queue(queue);
        (*q)["enabled"] = enabled;
        (*q)["message"] = enabled ? Json(nullptr) : Json("Paused");
        settle_jobs(printing);
        return {};
    });
}

std::expected<void, Error> remove_queue(const std::string& queue) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& printing = doc.at("printing");
        Json& queues = printing.at("queues");
        auto it = std::find_if(queues.begin(), queues.end(),
                               [&](const Json& q) { return q.at("name") == queue; });
        if (it == queues.end()) return unknown_queue(queue);
        const bool was_default = it->at("is_default").get<bool>();
        queues.erase(it);
        // The default moves to the first remaining queue, in document order, so that a default
        // still exists.
        if (was_default && !queues.empty()) queues.front()["is_default"] = true;
        // Removing a queue cancels what it still held.
        for (Json& job : printing.at("jobs")) {
            // Only jobs still listed are canceled, and their state reasons are left as they were.
            if (job.at("printer") == queue && job_listed(job)) job["state"] = job_canceled;
        }
        return {};
    });
}

std::expected<void, Error> cancel_job(const std::string& id) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json* job = find_by(doc.at("printing").at("jobs"), "id", id);
        // Already canceled or completed jobs are reported as not found, not as a conflict.
        if (job == nullptr || !job_listed(*job)) return unknown_job(id);
        (*job)["state"] = job_canceled;
        (*job)["state_reasons"] = Json::array({"job-canceled-by-user"});
        return {};
    });
}

std::expected<void, Error> retry_job(const std::string& id) {
    return change_device([&](Json& doc) -> std::expected<void, Error> {
        Json& printing = doc.at("printing");
        Json* job = find_by(printing.at("jobs"), "id", id);
        if (job == nullptr || !job_listed(*job)) return unknown_job(id);
        const auto state = job->at("state").get<std::uint8_t>();
        // Only stopped or failed jobs can be retried. Waiting or printing jobs give a Conflict
        // error.
        if (state != job_stopped && state != job_failed) {
            return fail(ErrorKind::Conflict, "print job " + id + " is not stopped or failed");
        }
        const Json* queue =
            find_by(printing.at("queues"), "name", job->at("printer").get<std::string>());
        if (queue == nullptr) return unknown_queue(job->at("printer").get<std::string>());
        // Retrying on a paused queue is refused. Otherwise settle_jobs would stop the job again on
        // the next pause or resume.
        if (!queue->at("enabled").get<bool>()) {
            return fail(ErrorKind::Conflict, "printer queue \"" +
                                                 queue->at("name").get<std::string>() +
                                                 "\" is paused; resume it first");
        }
        (*job)["state"] = job_waiting;
        (*job)["state_reasons"] = Json::array({"none"});
        (*job)["impressions_completed"] = 0;
        return {};
    });
}

}  // namespace os_actions::printing
