/*
 * Runs the model manager program once per operation as a bounded command, each operation with its
 * own time limit, and turns the run into either a value or an error string for the person.
 * run_model_manager wraps the runner and words its failures. run_checked adds a fixed refusal for
 * a run that did not succeed, and install, start, stop, remove and stage_accelerator all go
 * through it. snapshot instead passes on the helper's standard error and parses its JSON output.
 * fallback_snapshot builds a snapshot holding only hardware, judged from the MemTotal line of a
 * meminfo file.
 */
#include "panes/agent_models/model_manager.hpp"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <vector>

#include "bounded_command/run.hpp"
#include "bounded_text/bounded_text.hpp"

namespace settings::panes::agent_models {
namespace {

// A snapshot is a short status query; installs and accelerator staging get 1800 s (30 minutes),
// and start, stop and remove get 600 s.
constexpr std::chrono::seconds kSnapshotLimit{10};
constexpr std::chrono::seconds kInstallLimit{1800};
constexpr std::chrono::seconds kLifecycleLimit{600};
constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";

// A runner failure keeps its own "unavailable" message. A run that ends without success yields
// only `refusal` and drops the helper's output, unlike snapshot, which shows standard error.
ServiceResult run_checked(std::vector<std::string> args, std::chrono::seconds limit,
                          std::string_view refusal) {
    auto run = run_model_manager(args, limit);
    if (!run) return std::unexpected(run.error());
    if (!run->succeeded()) return std::unexpected(std::string(refusal));
    return {};
}

// Example: verb "start" with id "m1" runs `start --model m1` under the 600 s limit, and a refusal
// reads "model service refused start".
ServiceResult model_lifecycle_command(std::string_view verb, std::string_view id) {
    return run_checked({std::string(verb), "--model", std::string(id)}, kLifecycleLimit,
                       fmt::format("model service refused {}", verb));
}

// Returns the first "MemTotal:" line whose first word after the blanks is a whole decimal number.
// For example, "MemTotal:   16314828 kB" gives 16314828. A line with nothing after the prefix or
// an unparsable word is skipped and the scan goes on; an unopenable file or no match gives
// nullopt.
std::optional<std::uint64_t> memtotal_kb(const std::filesystem::path& meminfo) {
    std::ifstream in(meminfo);
    if (!in) return std::nullopt;
    std::string line;
    constexpr std::string_view kPrefix = "MemTotal:";
    while (std::getline(in, line)) {
        if (!line.starts_with(kPrefix)) continue;
        std::string_view rest = std::string_view(line).substr(kPrefix.size());
        const auto begin = rest.find_first_not_of(kWhiteSpace);
        if (begin == std::string_view::npos) continue;
        rest = rest.substr(begin);
        // When no whitespace follows, find_first_of gives npos and substr takes the rest of the
        // line.
        const std::string_view word = rest.substr(0, rest.find_first_of(kWhiteSpace));
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The full-length check rejects a word such as "123abc". A number too large for uint64
        // fails from_chars, so that line is skipped too.
        if (error == std::errc{} && end == word.data() + word.size()) return value;
    }
    return std::nullopt;
}

}  // namespace

// The output is capped at the runner's default limit. A finished run comes back even if the
// program failed, so every caller must check succeeded() itself.
std::expected<mirn::bounded_command::Output, std::string> run_model_manager(
    std::span<const std::string> args, std::chrono::seconds time_limit) {
    auto run = mirn::bounded_command::run(kModelManagerProgram, args,
                                          mirn::bounded_command::kDefaultOutputLimit, time_limit);
    if (!run) return std::unexpected(fmt::format("model service is unavailable: {}", run.error().text()));
    return std::move(*run);
}

// Three kinds of error: the runner's "unavailable" text, the helper's own standard error when it
// fails, or a parse error prefixed "invalid status".
std::expected<LocalModelSnapshot, std::string> ModelManagerService::snapshot() const {
    const std::vector<std::string> args = {"snapshot", "--format", "json"};
    auto run = run_model_manager(args, kSnapshotLimit);
    if (!run) return std::unexpected(run.error());
    if (!run->succeeded()) {
        return std::unexpected(mirn::bounded_text::helper_message(run->standard_error));
    }
    auto parsed = parse_local_model_snapshot(run->standard_output);
    if (!parsed) {
        return std::unexpected(
            fmt::format("model service returned invalid status: {}", parsed.error()));
    }
    return parsed;
}

// Every install passes --accept-license along with the package's id and revision.
ServiceResult ModelManagerService::install(const LocalModelPackage& package) const {
    return run_checked({"install", "--model", package.id, "--revision", package.revision,
                        "--accept-license"},
                       kInstallLimit, "model service refused the installation");
}

ServiceResult ModelManagerService::start(std::string_view id) const {
    return model_lifecycle_command("start", id);
}

ServiceResult ModelManagerService::stop(std::string_view id) const {
    return model_lifecycle_command("stop", id);
}

ServiceResult ModelManagerService::remove(std::string_view id) const {
    return model_lifecycle_command("remove", id);
}

ServiceResult ModelManagerService::stage_accelerator() const {
    return run_checked({"stage-accelerator"}, kInstallLimit,
                       "accelerator setup service refused the request");
}

// Builds a fresh service for each call; the service holds no state.
std::expected<LocalModelSnapshot, std::string> read_local_model_snapshot() {
    return ModelManagerService{}.snapshot();
}

LocalModelSnapshot fallback_snapshot(const std::filesystem::path& meminfo) {
    constexpr std::uint64_t kKbPerGib = 1'048'576;
    // 2^36 KiB divided by 2^20 is 65536, so any kb below this limit gives at most 65535 GiB and
    // fits uint16. An unknown or larger size is taken as 8 GiB, which falls in the tight band.
    constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 36;
    HardwareRecommendation hardware;
    hardware.accelerator = "Checked by the model service at install";
    const auto kb = memtotal_kb(meminfo);
    // Integer division truncates. For example, 16314828 kB / 1048576 = 15 GiB, so a machine sold
    // as 16 GiB but reporting slightly less lands in tight, not good.
    const std::uint16_t gib =
        kb && *kb < kTooLarge ? static_cast<std::uint16_t>(*kb / kKbPerGib) : 8;
    hardware.memory_gib = gib;
    // Bands: 32 GiB and up is excellent, 16 to 31 good, 8 to 15 tight, below 8 unsupported.
    if (gib >= 32) {
        hardware.fit = HardwareFit::excellent;
        hardware.reason =
            "Your memory can keep a larger local model responsive while other apps are open.";
    } else if (gib >= 16) {
        hardware.fit = HardwareFit::good;
        hardware.reason =
            "Balanced for everyday tool use and this device's available system memory.";
    } else if (gib >= 8) {
        hardware.fit = HardwareFit::tight;
        hardware.reason = "A compact model leaves room for the desktop and workspace apps.";
    } else {
        hardware.fit = HardwareFit::unsupported;
        hardware.reason =
            "This device does not report enough memory for reliable local inference.";
    }
    // Only the hardware part is filled; every other snapshot field keeps its default.
    LocalModelSnapshot snapshot;
    snapshot.hardware = std::move(hardware);
    return snapshot;
}

}  // namespace settings::panes::agent_models
