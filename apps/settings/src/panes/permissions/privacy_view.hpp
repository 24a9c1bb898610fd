#pragma once

#include <optional>
#include <vector>

#include "os_actions/privacy/privacy.hpp"
#include "panes/permissions/security_probes.hpp"
#include "panes/permissions/workspace_grants.hpp"
#include "toolkit/widget.hpp"

namespace settings::panes::permissions {

inline constexpr std::string_view kChecking = "Checking…";

// What the privacy page shows.
struct PrivacyPageState {
    // None when the workspace access record could not be loaded.
    std::optional<std::vector<WorkspaceGrants>> access;
    // None while the privacy hardware is read.
    std::optional<mirn::os_actions::privacy::PrivacyStatus> status;
    // None while the probes run.
    std::optional<SecurityState> security;
};

// The page: seven cards (the access summary line and one card per workspace in place of the
// seventh when there are grants). UI thread only.
mirn::toolkit::WidgetBox privacy_page(const PrivacyPageState& state);

}  // namespace settings::panes::permissions
