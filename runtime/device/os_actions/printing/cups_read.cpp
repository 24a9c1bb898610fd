#include <array>

#include "bounded_text/bounded_text.hpp"

#include "os_actions/printing/cups_records.hpp"
#include "os_actions/printing/cups_server.hpp"
#include "os_actions/printing/printing_names.hpp"
#include "os_actions/printing/printing_system.hpp"

// What the Printers page reads of the queues and jobs, from CUPS.
namespace mirn::os_actions::printing::system {
namespace {

using cups::Attributes;

constexpr std::array kQueueAttributes = {"printer-name",
                                         "printer-state",
                                         "printer-state-reasons",
                                         "printer-state-message",
                                         "printer-is-accepting-jobs",
                                         "printer-type",
                                         "marker-names",
                                         "marker-colors",
                                         "marker-levels",
                                         "printer-make-and-model",
                                         "printer-location",
                                         "device-uri"};

constexpr std::array kJobAttributes = {
    "job-id",      "job-name",          "job-originating-user-name", "job-printer-uri",
    "job-state",   "job-state-reasons", "job-impressions-completed", "job-impressions",
    "job-k-octets", "job-hold-until"};

template <std::size_t N>
void ask_for(ipp_t* request, const std::array<const char*, N>& names) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(N), nullptr, names.data());
}

std::expected<std::vector<PrintQueue>, Error> queues() {
    return cups::with_server(
        [](cups::Server& server) -> std::expected<std::vector<PrintQueue>, Error> {
            cups::Ipp request = cups::new_request(IPP_OP_CUPS_GET_PRINTERS);
            ask_for(request.get(), kQueueAttributes);
            auto reply = server.read(std::move(request), IPP_TAG_PRINTER);
            if (!reply) return std::unexpected(std::move(reply.error()));
            std::vector<PrintQueue> list;
            for (const Attributes& attributes : reply->groups) {
                PrintQueue queue = cups::queue_from(attributes);
                // A queue is changed by its whole name; one CUPS could not have named (longer
                // than 127 bytes, or with a character it refuses) is left out, not shown cut.
                if (names::valid_queue_name(queue.name)) list.push_back(std::move(queue));
            }
            return list;
        });
}

// The jobs CUPS lists for `which` ("not-completed" or "completed"), added to `list`: at most
// `limit` of them, asked of CUPS and held to again here, however many it sends.
std::expected<void, Error> add_jobs(cups::Server& server, const char* which, std::size_t limit,
                                    std::vector<PrintJob>& list) {
    cups::Ipp request = cups::new_request(IPP_OP_GET_JOBS);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit",
                  static_cast<int>(limit));
    ask_for(request.get(), kJobAttributes);
    auto reply = server.read(std::move(request), IPP_TAG_JOB);
    if (!reply) return std::unexpected(std::move(reply.error()));
    const std::size_t bound = list.size() + limit;
    for (const Attributes& attributes : reply->groups) {
        if (list.size() == bound) break;
        // The jobs of a queue left out are left out with it.
        if (auto job = cups::job_from(attributes); job && names::valid_queue_name(job->printer)) {
            list.push_back(std::move(*job));
        }
    }
    return {};
}

// The jobs still to print, then those that ended (canceled, aborted or completed) while CUPS keeps
// their history: a canceled or failed job can be restarted from the page, and a completed one says
// the document went out. One list of at most kListLimit jobs, the unfinished ones first.
std::expected<std::vector<PrintJob>, Error> jobs() {
    return cups::with_server(
        [](cups::Server& server) -> std::expected<std::vector<PrintJob>, Error> {
            std::vector<PrintJob> list;
            if (auto pending = add_jobs(server, "not-completed", bounded_text::kListLimit, list);
                !pending) {
                return std::unexpected(std::move(pending.error()));
            }
            if (list.size() < bounded_text::kListLimit) {
                if (auto ended = add_jobs(server, "completed",
                                          bounded_text::kListLimit - list.size(), list);
                    !ended) {
                    return std::unexpected(std::move(ended.error()));
                }
            }
            return list;
        });
}

}  // namespace

void fill_reads(Backend& slots) {
    slots.queues = queues;
    slots.jobs = jobs;
}

}  // namespace mirn::os_actions::printing::system
