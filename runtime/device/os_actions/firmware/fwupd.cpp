#include "os_actions/firmware/fwupd.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>

#include "bounded_command/run.hpp"
#include "bounded_command/stoppable.hpp"
#include "bounded_text/bounded_text.hpp"
#include "os_actions/firmware/firmware_stream.hpp"
#include "os_actions/system_bus.hpp"

// Device firmware through fwupd. The service answers what the devices run, what it offers for
// them and what was installed before; fwupdmgr, its own client, downloads the metadata and the
// firmware that the service then checks against it and writes.
namespace mirn::os_actions::firmware::system {
namespace {

using system_bus::ServiceCall;
using system_bus::value_or;
using Record = std::map<std::string, sdbus::Variant>;

constexpr const char* kService = "org.freedesktop.fwupd";
constexpr const char* kTitle = "fwupd";
constexpr const char* kRoot = "/";
constexpr const char* kInterface = "org.freedesktop.fwupd";
constexpr const char* kClient = "fwupdmgr";

constexpr std::uint64_t kUpdatable = 1U << 1;
constexpr std::uint64_t kRequireAc = 1U << 3;
constexpr std::uint64_t kNeedsReboot = 1U << 8;
constexpr std::uint64_t kNeedsShutdown = 1U << 17;

// Downloading the metadata; writing one device's firmware, which can take many minutes.
constexpr std::chrono::seconds kRefreshLimit{120};
constexpr std::chrono::minutes kInstallLimit{30};

std::unexpected<Error> failed(ErrorKind kind, std::string text) {
    return std::unexpected(Error{kind, std::move(text)});
}

// What the service says is passed on in its own words after "fwupd reported: ", as every
// service's own report is; a missing or silent service is said as for every service, and is
// not fwupd's report (the page shows these texts as they are).
template <class F>
auto with_fwupd(F&& fn) -> std::invoke_result_t<F, ServiceCall&> {
    auto call = ServiceCall::open(kService, kTitle);
    if (!call) return std::unexpected(std::move(call.error()));
    try {
        return fn(*call);
    } catch (const sdbus::Error& error) {
        if (error.getName().starts_with("org.freedesktop.fwupd.") && !error.getMessage().empty()) {
            return failed(ErrorKind::Failed, std::string(kTitle) + " reported: " +
                                                 bounded_text::quoted_message(error.getMessage()));
        }
        return std::unexpected(call->failure(error));
    }
}

// fwupd's answers for "there is nothing of that kind here".
bool nothing_to_offer(const sdbus::Error& error) {
    const std::string& name = error.getName();
    return name == "org.freedesktop.fwupd.NothingToDo" ||
           name == "org.freedesktop.fwupd.NotSupported" || name == "org.freedesktop.fwupd.NotFound";
}

// The longest text of a record kept: a release's description runs to a few paragraphs; names
// and versions are cut to names' length where they are read.
constexpr std::size_t kRecordTextLimit = 8192;

// Bounded as they are read: a service may list 100,000 devices, each with texts of any length.
std::vector<Record> records(ServiceCall& call, const char* method,
                            const std::optional<std::string>& argument = std::nullopt) {
    using Records = std::vector<Record>;
    if (argument) {
        return system_bus::bounded_answer<Records, kRecordTextLimit>(call.object(kRoot),
                                                                    kInterface, method, *argument);
    }
    return system_bus::bounded_answer<Records, kRecordTextLimit>(call.object(kRoot), kInterface,
                                                                method);
}

std::string name_in(const Record& record, const char* key, const std::string& fallback) {
    return bounded_text::name_of(value_or<std::string>(record, key, fallback));
}

std::optional<std::string> text_of(const Record& record, const char* key) {
    std::string text = value_or<std::string>(record, key, {});
    if (text.empty()) return std::nullopt;
    return text;
}

// A message of the service's, cut as a quoted message is.
std::optional<std::string> quoted_text_of(const Record& record, const char* key) {
    auto text = text_of(record, key);
    if (text) *text = bounded_text::quoted_message(*text);
    return text;
}

// A name or version, cut to names' length.
std::optional<std::string> short_text_of(const Record& record, const char* key) {
    auto text = text_of(record, key);
    if (text) *text = bounded_text::name_of(*text);
    return text;
}

// Release descriptions are AppStream markup ("<p>…</p><ul><li>…</li></ul>"): the page shows
// their text, one blank between the blocks.
std::string plain_text(std::string_view markup) {
    std::string out;
    bool in_tag = false;
    bool space = false;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        const char c = markup[i];
        if (in_tag) {
            in_tag = c != '>';
            if (!in_tag) space = true;
            continue;
        }
        if (c == '<') {
            in_tag = true;
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out.push_back(' ');
        space = false;
        static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
            {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
        bool decoded = false;
        for (const auto& [entity, character] : kEntities) {
            if (markup.substr(i).starts_with(entity)) {
                out.push_back(character);
                i += entity.size() - 1;
                decoded = true;
                break;
            }
        }
        if (!decoded) out.push_back(c);
    }
    return out;
}

std::vector<std::string> conditions_of(const Record& device) {
    std::vector<std::string> conditions;
    const auto flags = value_or<std::uint64_t>(device, "Flags", 0);
    if ((flags & kRequireAc) != 0) conditions.emplace_back("AC power must be connected");
    if (const auto threshold = value_or<std::uint32_t>(device, "BatteryThreshold", 0);
        threshold > 0 && threshold <= 100) {
        conditions.push_back(fmt::format("Battery must be at least {}%", threshold));
    }
    return conditions;
}

std::string state_text(std::uint32_t state) {
    switch (state) {
        case 1:
            return "pending";
        case 2:
            return "success";
        case 3:
            return "failed";
        case 4:
            return "needs reboot";
        case 5:
            return "failed (transient)";
        default:
            return "unknown";
    }
}

// The client's own last words about a run that did not succeed: the last line that says
// something. The client may end with lines that say nothing of what happened (a pointer to
// its documentation, a progress bar's remains), after its reason.
std::string client_failure(const mirn::bounded_command::Output& output) {
    for (const std::string* stream : {&output.standard_error, &output.standard_output}) {
        std::string_view text = *stream;
        while (!text.empty()) {
            const auto start = text.find_last_of("\r\n");
            const std::string_view line =
                start == std::string_view::npos ? text : text.substr(start + 1);
            std::string said = bounded_text::quoted_message(line);
            if (!said.empty()) return said;
            text.remove_suffix(text.size() - (start == std::string_view::npos ? 0 : start));
        }
    }
    return fmt::format("{} exited with status {}", kClient, output.exit_status);
}

std::expected<void, Error> run_client(const std::vector<std::string>& args,
                                      std::chrono::milliseconds limit, std::stop_token stop) {
    auto ran = mirn::bounded_command::run_until_stopped({kClient, args}, std::nullopt,
                                                        mirn::bounded_command::kDefaultOutputLimit,
                                                        limit, std::move(stop));
    if (!ran) return failed(ErrorKind::Failed, ran.error().text());
    if (!ran->succeeded()) return failed(ErrorKind::Failed, client_failure(*ran));
    return {};
}

void run_install(std::stop_token stop, std::shared_ptr<FirmwareInstallStream::State> state,
                 std::vector<FirmwareUpdate> updates) {
    const auto end_with = [&](InstallEvent last) {
        state->push(std::move(last));
        state->finish();
    };
    const std::size_t count = updates.size();
    state->push(InstallStarted{static_cast<std::uint32_t>(count)});
    if (auto present = ServiceCall::open(kService, kTitle); !present) {
        end_with(InstallFailed{present.error().message});
        return;
    }
    bool restart = false;
    for (std::size_t i = 0; i < count; ++i) {
        const FirmwareUpdate& update = updates[i];
        // A dropped stream starts no further device; fwupd finishes the one it is writing.
        if (stop.stop_requested()) {
            end_with(InstallFailed{"the installation was stopped before " + update.device_name});
            return;
        }
        state->push(InstallProgress{fmt::format("Installing {}…", update.device_name),
                                    static_cast<std::uint8_t>(i * 100 / count)});
        auto installed = run_client(
            {"update", update.device_id, "--assume-yes", "--no-reboot-check"}, kInstallLimit, stop);
        if (!installed) {
            end_with(InstallFailed{update.device_name + ": " + installed.error().message});
            return;
        }
        state->push(InstallProgress{fmt::format("Installed {}", update.device_name),
                                    static_cast<std::uint8_t>((i + 1) * 100 / count)});
        restart = restart || update.restart_required;
    }
    end_with(InstallFinished{restart});
}

std::expected<void, Error> refresh_firmware_metadata() {
    if (auto present = ServiceCall::open(kService, kTitle); !present) {
        return std::unexpected(present.error());
    }
    return run_client({"refresh", "--force"}, kRefreshLimit, {});
}

std::expected<std::vector<FirmwareUpdate>, Error> get_firmware_updates() {
    return with_fwupd([](ServiceCall& call) -> std::expected<std::vector<FirmwareUpdate>, Error> {
        std::vector<FirmwareUpdate> updates;
        for (const Record& device : records(call, "GetDevices")) {
            const auto flags = value_or<std::uint64_t>(device, "Flags", 0);
            const std::string id = value_or<std::string>(device, "DeviceId", {});
            if ((flags & kUpdatable) == 0 || id.empty()) continue;
            std::vector<Record> releases;
            try {
                releases = records(call, "GetUpgrades", id);
            } catch (const sdbus::Error& error) {
                if (!nothing_to_offer(error)) throw;
            }
            if (releases.empty()) continue;
            // fwupd lists the newest release first.
            const Record& release = releases.front();
            std::optional<std::string> description;
            if (auto markup = text_of(release, "Description")) description = plain_text(*markup);
            updates.push_back(FirmwareUpdate{id, name_in(device, "Name", id),
                                             conditions_of(device), short_text_of(device, "Version"),
                                             short_text_of(release, "Version"),
                                             std::move(description),
                                             (flags & (kNeedsReboot | kNeedsShutdown)) != 0});
        }
        return updates;
    });
}

std::expected<std::vector<FirmwareHistoryEntry>, Error> get_firmware_history() {
    return with_fwupd(
        [](ServiceCall& call) -> std::expected<std::vector<FirmwareHistoryEntry>, Error> {
            std::vector<Record> devices;
            try {
                devices = records(call, "GetHistory");
            } catch (const sdbus::Error& error) {
                if (!nothing_to_offer(error)) throw;
            }
            std::ranges::stable_sort(devices, std::greater<>{}, [](const Record& device) {
                return value_or<std::uint64_t>(device, "Modified", 0);
            });
            std::vector<FirmwareHistoryEntry> history;
            for (const Record& device : devices) {
                std::optional<std::string> installed;
                const auto releases = value_or<std::vector<Record>>(device, "Release", {});
                if (!releases.empty()) installed = short_text_of(releases.front(), "Version");
                history.push_back(FirmwareHistoryEntry{
                    name_in(device, "Name", "Unknown device"),
                    state_text(value_or<std::uint32_t>(device, "UpdateState", 0)),
                    short_text_of(device, "Version"), std::move(installed),
                    quoted_text_of(device, "UpdateError")});
            }
            return history;
        });
}

std::expected<FirmwareInstallStream, Error> start_firmware_install(
    const std::vector<FirmwareUpdate>& updates) {
    // Nothing is asked on the caller's thread: the worker finds out whether fwupd is there and
    // says so as the installation's failure.
    auto state = std::make_shared<FirmwareInstallStream::State>();
    state->worker = std::jthread(run_install, state, updates);
    return FirmwareInstallStream(std::move(state));
}

}  // namespace

void fill(Backend& slots) {
    slots.get_firmware_updates = get_firmware_updates;
    slots.get_firmware_history = get_firmware_history;
    slots.refresh_firmware_metadata = refresh_firmware_metadata;
    slots.start_firmware_install = start_firmware_install;
}

}  // namespace mirn::os_actions::firmware::system
