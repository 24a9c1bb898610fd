#include "panes/time_date/time_date_state.hpp"

#include "os_actions/service_away.hpp"
#include "preferences/preferences.hpp"

namespace settings::panes::time_date {

TimeDateState read_time_date_state(const ZoneFiles& files) {
    TimeDateState state;
    if (auto status = mirn::os_actions::time::get_time_sync_status()) {
        state.status = std::move(*status);
    } else {
        state.service_failure = std::move(status.error().message);
    }
    // A timedated that let one call run out its limit is asked nothing more in this reading:
    // each further call would hold the page as long again before it says so.
    const bool silent =
        state.service_failure && mirn::os_actions::says_service_silent(*state.service_failure);
    const std::optional<bool> ntp = silent ? std::nullopt : read_automatic_time(state.status, [] {
        return mirn::os_actions::time::get_ntp();
    });
    state.automatic = ntp.value_or(true);
    state.automatic_known = ntp.has_value();
    state.h24 = load_locale().time_format == TimeFormat::H24;
    std::optional<std::string> zone = read_time_zone(state.status, files);
    state.zone_known = zone.has_value();
    state.zone = std::move(zone).value_or(std::string(kFallbackZone));
    // The zones come from tzdata, which installs every zone timedated takes: a timedated that
    // is silent, or that answers its state but not its list, is said as its own state (nothing
    // can then be picked), while the map still shows the installed zones rather than claiming
    // that tzdata publishes no coordinates.
    auto zones = silent ? mirn::os_actions::time::installed_timezones(files.zoneinfo_dir)
                        : mirn::os_actions::time::list_timezones(files.zoneinfo_dir);
    if (!zones) {
        // Where tzdata's own table does not read either, the list was never the service's to
        // give: nothing is said of the service then.
        if (auto installed = mirn::os_actions::time::installed_timezones(files.zoneinfo_dir)) {
            if (!state.service_failure) state.service_failure = zones.error().message;
            zones = std::move(installed);
        }
    }
    state.zones = zone_list(zones.value_or(std::vector<std::string>{}), state.zone);
    state.table = load_zone_table(state.zones, files.zoneinfo_dir);
    return state;
}

ClockTexts read_clock_texts(bool h24) {
    auto time = mirn::os_actions::time::now_clock(h24);
    auto date = mirn::os_actions::time::now_date();
    return {time ? std::move(*time) : std::string(kNoClockText),
            date ? std::move(*date) : std::string(kNoClockText)};
}

std::string_view synchronization_text(const mirn::os_actions::time::TimeSyncStatus& status,
                                      bool automatic) {
    if (!status.synchronized) return "Not reported by the time service";
    if (*status.synchronized) return "Synchronized";
    return automatic ? "Waiting for synchronization" : "Automatic time is disabled";
}

}  // namespace settings::panes::time_date
