#include "panes/kit/latest_listing.hpp"

#include <sys/stat.h>

#include <string>

#include "rt/app.hpp"
#include "sim_device/state_path.hpp"

namespace settings::panes {

void spawn_listing_load(std::function<void()> load) {
    // The runtime owns the thread and joins it at exit; nobody waits for the handle.
    static_cast<void>(mirn::rt::app::app().spawn_blocking(std::move(load)));
}

std::string device_document_stamp() {
    const auto path = mirn::sim_device::explicit_state_path();
    if (!path) return {};
    struct stat seen {};
    if (::stat(path->c_str(), &seen) != 0) return path->string();
    return path->string() + ':' + std::to_string(seen.st_ino) + ':' +
           std::to_string(seen.st_size) + ':' + std::to_string(seen.st_mtim.tv_sec) + '.' +
           std::to_string(seen.st_mtim.tv_nsec);
}

}  // namespace settings::panes
