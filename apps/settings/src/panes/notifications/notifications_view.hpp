#pragma once

// The Notifications page: eight cards and one per application.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "app_candidates/app_candidates.hpp"
#include "collab/document.hpp"
#include "media/notification_sound.hpp"
#include "preferences/personal_prefs.hpp"
#include "toolkit/widget.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::notifications {

// The page builds its application cards as they come into view, from the preferences and the
// applications referred to here: both must outlive the page.
struct NotificationsPageInput {
    const NotificationPrefs& prefs;
    // The section as stored: the Delivery badge says what holds, not a change that still waits.
    const NotificationPrefs& in_force;
    std::span<const AppListing> apps;
    mirn::media::notification_sound::SoundBackend sound_backend;
    std::int64_t now;
    // The application cards' heights, kept from one page to the next.
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> card_heights = nullptr;
};

// An aspect's value for one application: the rule's own choice, else the global one.
bool effective_aspect(const NotificationPrefs& prefs,
                      const mirn::settings_store::notification_policy::AppNotificationRule* rule,
                      std::string_view field);

// The badge text of the Delivery row.
std::string_view delivery_label(const NotificationPrefs& prefs);

mirn::toolkit::WidgetBox notifications_page(const NotificationsPageInput& input,
                                            mirn::collab::Document& document);

}  // namespace settings::panes::notifications
