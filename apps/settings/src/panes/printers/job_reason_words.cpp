/*
 * Turns an IPP or CUPS job-state-reason keyword into a short phrase for the printers page.
 * job_reason_words first drops the two keywords that say nothing, then looks the keyword up in a
 * fixed table of known reasons. Only when the table has no entry does it fall back to spelled_out,
 * which builds a phrase from the keyword's own text. The caller owns the returned string, and the
 * table's views point at string literals that last for the whole program.
 */
#include "panes/printers/job_reason_words.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace settings::panes::printers {
namespace {

using Words = std::pair<std::string_view, std::string_view>;

// The job-state-reasons of IPP (RFC 8011 and the PWG extensions) and those CUPS adds.
constexpr std::array kReasonWords{
    Words{"aborted-by-system", "Stopped by the print system"},
    Words{"account-authorization-failed", "The account was not authorised"},
    Words{"account-closed", "The account is closed"},
    Words{"account-info-needed", "Account details are needed"},
    Words{"account-limit-reached", "The account's limit was reached"},
    Words{"compression-error", "The document could not be decompressed"},
    Words{"conflicting-attributes", "The job's options conflict"},
    Words{"cups-held-for-authentication", "Held until you sign in"},
    Words{"digital-signature-did-not-verify", "The document's signature did not verify"},
    Words{"digital-signature-type-not-supported", "The document's signature is not supported"},
    Words{"document-access-error", "The document could not be read"},
    Words{"document-format-error", "The document is damaged"},
    Words{"document-password-error", "The document's password was wrong"},
    Words{"document-permission-error", "Not allowed to print the document"},
    Words{"document-security-error", "The document's security prevents printing"},
    Words{"document-unprintable-error", "The document cannot be printed"},
    Words{"errors-detected", "Errors were found"},
    Words{"job-canceled-after-timeout", "Canceled after waiting too long"},
    Words{"job-canceled-at-device", "Canceled at the printer"},
    Words{"job-canceled-by-operator", "Canceled by an administrator"},
    Words{"job-canceled-by-user", "Canceled by its owner"},
    Words{"job-completed-successfully", "Completed"},
    Words{"job-completed-with-errors", "Completed with errors"},
    Words{"job-completed-with-warnings", "Completed with warnings"},
    Words{"job-data-insufficient", "Waiting for more of the document"},
    Words{"job-delay-output-until-specified", "Output held until a set time"},
    Words{"job-digital-signature-wait", "Waiting for the document's signature"},
    Words{"job-fetchable", "Waiting for the printer to fetch it"},
    Words{"job-held-for-review", "Held for review"},
    Words{"job-hold-until-specified", "Held until a set time"},
    Words{"job-incoming", "Arriving"},
    Words{"job-interpreting", "Reading the document"},
    Words{"job-outgoing", "Being sent to the printer"},
    Words{"job-password-wait", "Waiting for a password"},
    Words{"job-printed-successfully", "Printed"},
    Words{"job-printed-with-errors", "Printed with errors"},
    Words{"job-printed-with-warnings", "Printed with warnings"},
    Words{"job-printing", "Printing"},
    Words{"job-queued", "Queued"},
    Words{"job-queued-for-marker", "Queued for printing"},
    Words{"job-release-wait", "Waiting to be released"},
    Words{"job-restartable", "Can be printed again"},
    Words{"job-resuming", "Resuming"},
    Words{"job-saved-successfully", "Saved"},
    Words{"job-saved-with-errors", "Saved with errors"},
    Words{"job-saved-with-warnings", "Saved with warnings"},
    Words{"job-saving", "Being saved"},
    Words{"job-spooling", "Being spooled"},
    Words{"job-streaming", "Streaming to the printer"},
    Words{"job-suspended", "Suspended"},
    Words{"job-suspended-by-operator", "Suspended by an administrator"},
    Words{"job-suspended-by-system", "Suspended by the print system"},
    Words{"job-suspended-by-user", "Suspended by its owner"},
    Words{"job-suspending", "Being suspended"},
    Words{"job-transferring", "Being transferred"},
    Words{"job-transforming", "Converting the document"},
    Words{"printer-stopped", "The printer is paused"},
    Words{"printer-stopped-partly", "The printer is partly paused"},
    Words{"processing-to-stop-point", "Stopping"},
    Words{"queued-in-device", "Queued at the printer"},
    Words{"resources-are-not-ready", "Waiting for the printer's resources"},
    Words{"resources-are-not-supported", "The printer lacks what the job needs"},
    Words{"service-off-line", "The print service is offline"},
    Words{"submission-interrupted", "Sending the job was interrupted"},
    Words{"unsupported-attributes-or-values", "Some of the job's options are not supported"},
    Words{"unsupported-compression", "The document's compression is not supported"},
    Words{"unsupported-document-format", "The document's format is not supported"},
    Words{"warnings-detected", "Warnings were found"},
};

// An unknown keyword in words: without the "job-" or "cups-" that only says whose it is, dashes
// and underscores as spaces, the first letter in capitals.
std::string spelled_out(std::string_view keyword) {
    // Only one prefix is removed: the break stops "cups-job-x" from losing both, so it gives "Job
    // x". A keyword that is only the prefix, such as "job-", keeps it, since nothing would be left
    // to show.
    for (std::string_view owner : {"job-", "cups-"}) {
        if (keyword.starts_with(owner) && keyword.size() > owner.size()) {
            keyword.remove_prefix(owner.size());
            break;
        }
    }
    std::string words;
    // Each character maps to exactly one, so the result is as long as the keyword after its
    // prefix.
    words.reserve(keyword.size());
    // Example: "job-printer-low_ink" has become "printer-low_ink", and here it turns into "printer
    // low ink".
    for (const char c : keyword) words.push_back(c == '-' || c == '_' ? ' ' : c);
    // words is never empty here: job_reason_words turns away an empty keyword, and a prefix is
    // dropped only when something follows it. The cast to unsigned char keeps toupper defined for
    // bytes above 127. A first character that toupper leaves alone, such as a digit, stays as it
    // is. The example above ends as "Printer low ink".
    words.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(words.front())));
    return words;
}

}  // namespace

std::optional<std::string> job_reason_words(std::string_view keyword) {
    // "none" and the empty keyword give no value, so the caller has nothing to show rather than a
    // blank or "None" line.
    if (keyword.empty() || keyword == "none") return std::nullopt;
    // A linear, exact and case-sensitive match over the table. "Job-Printing" misses it, and
    // because the prefix check is case-sensitive too, it is spelled out as "Job Printing".
    for (const auto& [known, words] : kReasonWords) {
        if (known == keyword) return std::string(words);
    }
    // A keyword the table lacks still yields words, so any non-empty keyword other than "none"
    // gets a value back.
    return spelled_out(keyword);
}

}  // namespace settings::panes::printers
