#include <array>

#include "os_actions/printing/cups_records.hpp"
#include "os_actions/printing/cups_server.hpp"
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
            auto reply = server.send(std::move(request), "/", true);
            if (!reply) return std::unexpected(std::move(reply.error()));
            std::vector<PrintQueue> list;
            for (const Attributes& attributes : cups::groups_of(reply->get(), IPP_TAG_PRINTER)) {
                PrintQueue queue = cups::queue_from(attributes);
                if (!queue.name.empty()) list.push_back(std::move(queue));
            }
            return list;
        });
}

std::expected<std::vector<PrintJob>, Error> jobs() {
    return cups::with_server(
        [](cups::Server& server) -> std::expected<std::vector<PrintJob>, Error> {
            cups::Ipp request = cups::new_request(IPP_OP_GET_JOBS);
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         "ipp://localhost/");
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                         "not-completed");
            ask_for(request.get(), kJobAttributes);
            auto reply = server.send(std::move(request), "/", true);
            if (!reply) return std::unexpected(std::move(reply.error()));
            std::vector<PrintJob> list;
            for (const Attributes& attributes : cups::groups_of(reply->get(), IPP_TAG_JOB)) {
                if (auto job = cups::job_from(attributes)) list.push_back(std::move(*job));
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
