/*
 * Carries out the Printers page's queue and job changes as IPP requests to the CUPS server. A
 * queue change checks the queue name and sends its operation with a printer-uri to /admin/. A job
 * change takes the number out of an lp-style job id and sends its operation with a job-uri to
 * /jobs/. Each request goes through cups::with_server, and only whether the send failed counts.
 * fill_changes puts the five changes into the backend table.
 */
#include <charconv>

#include "os_actions/printing/cups_server.hpp"
#include "os_actions/printing/printing_names.hpp"
#include "os_actions/printing/printing_system.hpp"

// The queue and job changes of the Printers page, asked of CUPS.
namespace mirn::os_actions::printing::system {
namespace {

std::unexpected<Error> not_a_queue(const std::string& name) {
    return std::unexpected(
        Error(ErrorKind::Invalid, "\"" + name + "\" is not the name of a printer queue"));
}

// The number of a job named as lp names it: the queue, '-', the number.
std::optional<int> job_number(const std::string& id) {
    // The last dash splits off the number, so a queue name with dashes still works:
    // "office-laser-42" gives 42. A dash first or last, as in "-42" or "office-", names no job.
    const auto dash = id.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == id.size()) return std::nullopt;
    int number = 0;
    const char* first = id.data() + dash + 1;
    const char* last = id.data() + id.size();
    // The whole rest must be digits and above zero. "office-4x" stops early and "office-0" is
    // refused. A number too large for int makes from_chars report an error and is refused as well.
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || number <= 0) return std::nullopt;
    return number;
}

// Sends `operation` for the queue `name` to the administration resource.
std::expected<void, Error> queue_change(const std::string& name, ipp_op_t operation) {
    // The name is checked before the server is reached, so a bad name fails with Invalid and
    // nothing is sent.
    if (!names::valid_queue_name(name)) return not_a_queue(name);
    return cups::with_server([&](cups::Server& server) -> std::expected<void, Error> {
        cups::Ipp request = cups::new_request(operation);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     cups::printer_uri(name).c_str());
        // What the reply holds is not read; only a failed send becomes the result.
        auto reply = server.send(std::move(request), "/admin/");
        if (!reply) return std::unexpected(std::move(reply.error()));
        return {};
    });
}

std::expected<void, Error> job_change(const std::string& id, ipp_op_t operation) {
    const std::optional<int> number = job_number(id);
    if (!number) {
        return std::unexpected(Error(ErrorKind::Invalid, "\"" + id + "\" is not a print job"));
    }
    return cups::with_server([&](cups::Server& server) -> std::expected<void, Error> {
        cups::Ipp request = cups::new_request(operation);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                     cups::job_uri(*number).c_str());
        // Job operations go to the jobs resource, not /admin/ as queue changes do.
        auto reply = server.send(std::move(request), "/jobs/");
        if (!reply) return std::unexpected(std::move(reply.error()));
        return {};
    });
}

std::expected<void, Error> set_default(const std::string& queue) {
    return queue_change(queue, IPP_OP_CUPS_SET_DEFAULT);
}

std::expected<void, Error> set_enabled(const std::string& queue, bool enabled) {
    // true resumes a paused queue; false pauses it, leaving it in place.
    return queue_change(queue, enabled ? IPP_OP_RESUME_PRINTER : IPP_OP_PAUSE_PRINTER);
}

std::expected<void, Error> remove_queue(const std::string& queue) {
    return queue_change(queue, IPP_OP_CUPS_DELETE_PRINTER);
}

std::expected<void, Error> cancel_job(const std::string& id) {
    return job_change(id, IPP_OP_CANCEL_JOB);
}

std::expected<void, Error> retry_job(const std::string& id) {
    return job_change(id, IPP_OP_RESTART_JOB);
}

}  // namespace

// The five slots filled here are the queue and job changes; other printing slots are filled
// elsewhere.
void fill_changes(Backend& slots) {
    slots.set_default = set_default;
    slots.set_enabled = set_enabled;
    slots.remove_queue = remove_queue;
    slots.cancel_job = cancel_job;
    slots.retry_job = retry_job;
}

}  // namespace mirn::os_actions::printing::system
