#include "os_actions/time/timedated.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <array>
#include <chrono>

#include "os_actions/system_bus.hpp"
#include "os_actions/time/time_zoneinfo.hpp"

// Time on the machine: timedated owns the zone and automatic time, timesyncd knows the server.
namespace mirn::os_actions::time::system {
namespace {

using system_bus::Properties;
using system_bus::ServiceCall;
using system_bus::value_or;

constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

// A change may wait on the person: timedated asks polkit, which may show its prompt and wait for
// a password. Reads keep the usual limit.
constexpr std::chrono::minutes kAuthorisationLimit{2};
// Lets timedated have polkit ask the person rather than refuse outright.
constexpr bool kInteractive = true;

template <class F>
auto with_timedated(F&& fn) {
    return system_bus::with_service(kService, kTitle, std::forward<F>(fn));
}

template <class T>
std::optional<T> reported(const Properties& properties, const std::string& name) {
    const auto found = properties.find(name);
    if (found == properties.end() || !found->second.containsValueOfType<T>()) return std::nullopt;
    return found->second.get<T>();
}

// The most zones read of timedated's list: tzdata installs about 600, so the bound of other
// lists (256) would cut real ones short.
constexpr std::size_t kZoneLimit = 4096;

// The zones timedated lists, read one by one within kZoneLimit; a name longer than any zone's is
// left out rather than cut, as a zone is set by its whole name.
std::vector<std::string> zones_listed(sdbus::IProxy& timedated) {
    auto request = timedated.createMethodCall(kInterface, "ListTimezones");
    auto reply = timedated.callMethod(request);
    std::vector<std::string> zones;
    if (!reply.enterContainer("s")) return zones;
    char* zone = nullptr;
    while (zones.size() < kZoneLimit && (reply >> zone)) {
        const std::string_view name(zone != nullptr ? zone : "");
        if (!name.empty() && name.size() <= bounded_text::kNameLimit) zones.emplace_back(name);
    }
    return zones;
}

// The server timesyncd is talking to; none where timesyncd is not there or knows none yet.
std::optional<std::string> sync_server() {
    using Address = sdbus::Struct<std::int32_t, std::vector<std::uint8_t>>;
    auto server = system_bus::with_service(
        kSyncService, kSyncTitle,
        [](ServiceCall& call) -> std::expected<std::optional<std::string>, Error> {
            const Properties properties = call.bounded_properties(kSyncPath, kSyncInterface);
            const auto address = value_or<Address>(properties, "ServerAddress", Address{});
            return server_text(value_or<std::string>(properties, "ServerName", {}),
                               std::get<0>(address), std::get<1>(address));
        });
    return server ? *server : std::nullopt;
}

}  // namespace

std::optional<std::string> server_text(const std::string& name, std::int32_t family,
                                       const std::vector<std::uint8_t>& address) {
    std::optional<std::string> numeric;
    std::array<char, INET6_ADDRSTRLEN> text{};
    if ((family == AF_INET && address.size() == 4) ||
        (family == AF_INET6 && address.size() == 16)) {
        if (::inet_ntop(family, address.data(), text.data(), text.size()) != nullptr) {
            numeric = text.data();
        }
    }
    if (name.empty()) return numeric;
    if (!numeric || *numeric == name) return name;
    return name + " (" + *numeric + ")";
}

namespace {

std::expected<TimeSyncStatus, Error> get_time_sync_status() {
    auto status = with_timedated([](ServiceCall& call) -> std::expected<TimeSyncStatus, Error> {
        const Properties properties = call.bounded_properties(kPath, kInterface);
        TimeSyncStatus status;
        // timedated reports an empty zone when the machine has none set.
        if (auto zone = reported<std::string>(properties, "Timezone"); zone && !zone->empty()) {
            status.timezone = std::move(*zone);
        }
        status.ntp = reported<bool>(properties, "NTP");
        status.synchronized = reported<bool>(properties, "NTPSynchronized");
        return status;
    });
    if (status) status->ntp_server = sync_server();
    return status;
}

std::expected<bool, Error> get_ntp() {
    return with_timedated([](ServiceCall& call) -> std::expected<bool, Error> {
        const sdbus::Variant value = call.object(kPath).getProperty("NTP").onInterface(kInterface);
        if (!value.containsValueOfType<bool>()) return std::unexpected(call.malformed("NTP"));
        return value.get<bool>();
    });
}

std::expected<void, Error> set_ntp(bool enabled) {
    return with_timedated([&](ServiceCall& call) -> std::expected<void, Error> {
        call.object(kPath)
            .callMethod("SetNTP")
            .onInterface(kInterface)
            .withTimeout(kAuthorisationLimit)
            .withArguments(enabled, kInteractive);
        return {};
    });
}

std::expected<std::vector<std::string>, Error> list_timezones(
    const std::filesystem::path& zoneinfo_dir) {
    bool predates_list = false;
    auto listed =
        with_timedated([&](ServiceCall& call) -> std::expected<std::vector<std::string>, Error> {
            std::vector<std::string> zones;
            try {
                zones = zones_listed(call.object(kPath));
            } catch (const sdbus::Error& error) {
                if (error.getName() != kUnknownMethod) throw;
                predates_list = true;
            }
            return zones;
        });
    if (listed && !predates_list) return listed;
    if (!listed && listed.error().kind != ErrorKind::Unavailable) return listed;
    // timedated takes exactly the zones tzdata installs.
    return zoneinfo::zone_names(zoneinfo_dir);
}

std::expected<void, Error> set_timezone(const std::string& timezone) {
    return with_timedated([&](ServiceCall& call) -> std::expected<void, Error> {
        try {
            call.object(kPath)
                .callMethod("SetTimezone")
                .onInterface(kInterface)
                .withTimeout(kAuthorisationLimit)
                .withArguments(timezone, kInteractive);
        } catch (const sdbus::Error& error) {
            if (error.getName() != kInvalidArgs) throw;
            return std::unexpected(
                Error{ErrorKind::NotFound,
                      std::string(kTitle) + " does not accept the time zone " + timezone});
        }
        return {};
    });
}

std::expected<std::string, Error> local_zone() {
    if (auto machine = system_timezone()) return *machine;
    return std::unexpected(Error{ErrorKind::Unavailable, "the machine has no time zone set"});
}

}  // namespace

void fill(Backend& slots) {
    slots.get_ntp = get_ntp;
    slots.get_time_sync_status = get_time_sync_status;
    slots.local_zone = local_zone;
    slots.list_timezones = list_timezones;
    slots.set_ntp = set_ntp;
    slots.set_timezone = set_timezone;
}

}  // namespace mirn::os_actions::time::system
