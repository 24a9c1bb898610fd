#include "os_actions/printing/cups_records.hpp"

#include <algorithm>

namespace mirn::os_actions::printing::cups {
namespace {

// IPP says "none" where there is no reason; the page shows a reason only when there is one.
std::vector<std::string> reasons_of(const Attributes& attributes, const std::string& name) {
    std::vector<std::string> reasons = texts_of(attributes, name);
    std::erase(reasons, std::string("none"));
    return reasons;
}

bool has_reason(const std::vector<std::string>& reasons, std::string_view reason) {
    return std::ranges::any_of(reasons, [&](const std::string& given) {
        // A reason may carry the severity: "offline-report", "media-empty-error".
        return given == reason || given.starts_with(std::string(reason) + "-");
    });
}

std::uint8_t queue_state_of(const Attributes& attributes, const std::vector<std::string>& reasons) {
    const int state = integer_of(attributes, "printer-state").value_or(IPP_PSTATE_IDLE);
    // A stopped queue is the person's to resume, whatever else it reports.
    if (state == IPP_PSTATE_STOPPED) return queue_paused;
    if (has_reason(reasons, "offline")) return queue_offline;
    if (state == IPP_PSTATE_PROCESSING) return queue_printing;
    return queue_ready;
}

// CUPS can ask a printer it reaches over IPP for its live state; a queue on any other device
// (a USB port, a file, a socket) only knows what its backend reported while printing.
bool speaks_ipp(const std::string& device_uri) {
    for (std::string_view scheme :
         {"ipp://", "ipps://", "dnssd://", "ipp+", "http://", "https://"}) {
        if (device_uri.starts_with(scheme)) return true;
    }
    return false;
}

std::optional<std::vector<PrinterSupply>> supplies_of(const Attributes& attributes) {
    const std::vector<std::string> names = texts_of(attributes, "marker-names");
    if (names.empty()) return std::nullopt;
    const std::vector<std::string> colors = texts_of(attributes, "marker-colors");
    const std::vector<int> levels = integers_of(attributes, "marker-levels");
    std::vector<PrinterSupply> supplies;
    for (std::size_t i = 0; i < names.size(); ++i) {
        PrinterSupply supply;
        supply.name = names[i];
        if (i < colors.size() && colors[i].starts_with('#')) supply.color = colors[i];
        // Negative levels are IPP's "unknown" and "some remains": no percentage either way.
        if (i < levels.size() && levels[i] >= 0) {
            supply.level = static_cast<std::uint8_t>(std::min(levels[i], 100));
        }
        supplies.push_back(std::move(supply));
    }
    return supplies;
}

std::optional<std::uint8_t> job_state_of(const Attributes& attributes) {
    const std::optional<int> state = integer_of(attributes, "job-state");
    if (!state) return std::nullopt;
    switch (*state) {
        case IPP_JSTATE_PENDING:
            return job_waiting;
        case IPP_JSTATE_HELD:
            return job_held;
        case IPP_JSTATE_PROCESSING:
            return job_printing;
        case IPP_JSTATE_STOPPED:
            return job_stopped;
        case IPP_JSTATE_CANCELED:
            return job_canceled;
        case IPP_JSTATE_ABORTED:
            return job_failed;
        case IPP_JSTATE_COMPLETED:
            return job_completed;
        default:
            return job_unknown;
    }
}

std::optional<std::uint32_t> count_of(const Attributes& attributes, const std::string& name) {
    const std::optional<int> value = integer_of(attributes, name);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

}  // namespace

PrintQueue queue_from(const Attributes& attributes) {
    PrintQueue queue;
    queue.name = text_of(attributes, "printer-name");
    queue.state_reasons = reasons_of(attributes, "printer-state-reasons");
    queue.state = queue_state_of(attributes, queue.state_reasons);
    queue.supplies = supplies_of(attributes);
    queue.live_details =
        speaks_ipp(text_of(attributes, "device-uri")) && queue.state != queue_offline;
    if (std::string message = shown_text_of(attributes, "printer-state-message");
        !message.empty()) {
        queue.message = std::move(message);
    }
    const int type = integer_of(attributes, "printer-type").value_or(0);
    queue.is_default = (type & CUPS_PRINTER_DEFAULT) != 0;
    queue.accepting_jobs = boolean_of(attributes, "printer-is-accepting-jobs", false);
    queue.model = shown_text_of(attributes, "printer-make-and-model");
    queue.location = shown_text_of(attributes, "printer-location");
    return queue;
}

std::optional<PrintJob> job_from(const Attributes& attributes) {
    const std::optional<int> number = integer_of(attributes, "job-id");
    if (!number) return std::nullopt;
    PrintJob job;
    const std::string printer_uri = text_of(attributes, "job-printer-uri");
    const auto slash = printer_uri.rfind('/');
    job.printer = slash == std::string::npos ? printer_uri : printer_uri.substr(slash + 1);
    // The name lp and lpstat give a job, and the one cancel_job and retry_job take.
    job.id = job.printer + "-" + std::to_string(*number);
    job.title = shown_text_of(attributes, "job-name");
    job.user = shown_text_of(attributes, "job-originating-user-name");
    job.state_reasons = reasons_of(attributes, "job-state-reasons");
    job.impressions_completed = count_of(attributes, "job-impressions-completed");
    job.impressions_total = count_of(attributes, "job-impressions");
    job.size = std::uint64_t{count_of(attributes, "job-k-octets").value_or(0)} * 1024;
    job.state = job_state_of(attributes);
    job.held_indefinitely = text_of(attributes, "job-hold-until") == "indefinite";
    return job;
}

}  // namespace mirn::os_actions::printing::cups
