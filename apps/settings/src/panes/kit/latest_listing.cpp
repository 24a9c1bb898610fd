#include "panes/kit/latest_listing.hpp"

#include "rt/app.hpp"

namespace settings::panes {

void spawn_listing_load(std::function<void()> load) {
    // The runtime owns the thread and joins it at exit; nobody waits for the handle.
    static_cast<void>(mirn::rt::app::app().spawn_blocking(std::move(load)));
}

}  // namespace settings::panes
