/*
 * Describes the JSON form of the two notification policy records: each json_record names the
 * record and pairs every struct member with a field and the value it takes when absent.
 */
#pragma once

// The JSON form of the notification policy records: every member written in declaration order,
// every member optional on reading (absent members take the defaults).

#include <optional>
#include <type_traits>

#include "json/json.hpp"
#include "settings_store/notification_policy.hpp"

namespace mirn::settings_store::notification_policy {

inline auto json_record(std::type_identity<AppNotificationRule>) {
    using namespace mirn::json;
    using R = AppNotificationRule;
    // An absent aspect reads as nullopt, so it keeps following the global choice rather than being
    // forced on or off.
    constexpr std::optional<bool> kFollow = std::nullopt;
    return record<R>("AppNotificationRule", field("banners", &R::banners).or_value(kFollow),
                     field("sounds", &R::sounds).or_value(kFollow),
                     field("badges", &R::badges).or_value(kFollow),
                     field("previews", &R::previews).or_value(kFollow),
                     field("lock_screen", &R::lock_screen).or_value(kFollow),
                     field("cross_device", &R::cross_device).or_value(kFollow),
                     field("priority", &R::priority).or_value(false),
                     field("priority_contacts", &R::priority_contacts).or_value(false),
                     field("muted_until", &R::muted_until).or_value(std::nullopt));
}

inline auto json_record(std::type_identity<FocusSchedule>) {
    using namespace mirn::json;
    using F = FocusSchedule;
    // The fallbacks come from a default-built FocusSchedule, so changing the struct's defaults
    // changes what an absent member reads as; a missing start_minute gives 1320 today.
    const F d{};
    return record<F>("FocusSchedule", field("enabled", &F::enabled).or_value(d.enabled),
                     field("start_minute", &F::start_minute).or_value(d.start_minute),
                     field("end_minute", &F::end_minute).or_value(d.end_minute),
                     field("weekdays", &F::weekdays).or_value(d.weekdays),
                     field("allow_priority", &F::allow_priority).or_value(d.allow_priority));
}

}  // namespace mirn::settings_store::notification_policy
