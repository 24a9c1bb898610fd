/*
 * One listing for the whole program, built on first use, loads accounts through load_local_users;
 * start_user_listing only asks it to refresh.
 */
#include "panes/users/user_listing.hpp"

namespace settings::panes::users {

LatestListing<std::vector<LocalUser>>& user_listing() {
    static LatestListing<std::vector<LocalUser>> listing(load_local_users, std::chrono::seconds(3));
    return listing;
}

void start_user_listing() { user_listing().refresh(); }

}  // namespace settings::panes::users
