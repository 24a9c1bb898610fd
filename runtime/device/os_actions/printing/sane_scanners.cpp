#include <chrono>

#include "bounded_command/command.hpp"
#include "bounded_command/program_lookup.hpp"
#include "bounded_command/run.hpp"
#include "bounded_text/bounded_text.hpp"
#include "os_actions/printing/printing_system.hpp"

// The scanners SANE sees, listed by its scanimage tool.
namespace mirn::os_actions::printing::system {
namespace {

// Listing makes SANE probe every port and the network, and a slow backend (a network scanner
// that is asked and does not answer) takes several seconds; the page lists scanners off the
// interface thread, when it opens and on Refresh, so it can wait this long.
constexpr std::chrono::seconds kScanLimit{30};

std::vector<Scanner> scanners_in(const std::string& listing) {
    std::vector<Scanner> found;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        Scanner scanner{line.substr(0, tab), line.substr(tab + 1)};
        if (scanner.name.find_first_not_of(' ') == std::string::npos) scanner.name = scanner.device;
        found.push_back(std::move(scanner));
    }
    return found;
}

std::expected<std::vector<Scanner>, Error> scanners() {
    auto program = mirn::bounded_command::find_program_on_path("scanimage");
    if (!program) {
        return std::unexpected(
            Error(ErrorKind::Unavailable, "SANE (scanimage) is not installed on this system"));
    }
    // One line per scanner: its device name, a tab, vendor and model.
    const std::vector<std::string> args = {"--formatted-device-list=%d\t%v %m%n"};
    auto ran = mirn::bounded_command::run(program->string(), args,
                                          mirn::bounded_command::kDefaultOutputLimit,
                                          std::chrono::milliseconds(kScanLimit));
    if (!ran) return std::unexpected(Error(ErrorKind::Failed, ran.error().text()));
    if (!ran->succeeded()) {
        return std::unexpected(Error(
            ErrorKind::Failed,
            bounded_text::quoted_message_or(
                ran->standard_error,
                "scanimage exited with status " + std::to_string(ran->exit_status))));
    }
    return scanners_in(ran->standard_output);
}

}  // namespace

void fill_scanners(Backend& slots) { slots.scanners = scanners; }

}  // namespace mirn::os_actions::printing::system
