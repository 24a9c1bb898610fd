#pragma once

// The login accounts the catalogue last saw, read off the UI thread (see LatestListing): at
// start, whenever the page reads them, and when a listing finds them stale.

#include <vector>

#include "panes/kit/latest_listing.hpp"
#include "panes/users/local_users.hpp"

namespace settings::panes::users {

LatestListing<std::vector<LocalUser>>& user_listing();

// Starts a load for the pane table at start of the program; never waits.
void start_user_listing();

}  // namespace settings::panes::users
