#pragma once

// The applications the personal panes and their catalogues offer: those that get notification
// rules and those that open files and links. Both read the installed packages and their manifests
// synchronously.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_policy/default_apps.hpp"
#include "settings_store/notification_policy.hpp"

namespace settings {

struct AppListing {
    std::string id;
    std::string name;

    friend bool operator==(const AppListing&, const AppListing&) = default;
};

// 1 to 160 ASCII letters, digits, "-", "." or "_".
bool is_valid_app_id(std::string_view id);

// Installed graphical packages, then desktop entries, then every valid id with a rule, each id
// once (the first source names it), sorted by name, then id.
std::vector<AppListing> scan_app_candidates(
    const std::map<std::string, mirn::settings_store::notification_policy::AppNotificationRule,
                   std::less<>>& per_app);

// The installed graphical packages with the kinds of resources each opens, sorted stably by name,
// then id.
std::vector<mirn::desktop_policy::defaults::AppCandidate> launcher_app_candidates();

}  // namespace settings
