#include "panes/updates/backend_choice.hpp"

#include "os_actions/device_backend.hpp"
#include "panes/updates/simulated_update_backend.hpp"
#include "panes/updates/system_update_backend.hpp"

namespace settings::panes::updates {

BackendChoice::BackendChoice(std::function<BackendKind()> probe) : probe_(std::move(probe)) {}

std::shared_ptr<BackendChoice> BackendChoice::fixed(UpdateServices services, BackendKind kind) {
    std::shared_ptr<BackendChoice> choice(new BackendChoice());
    choice->services_ = std::move(services);
    choice->kind_ = kind;
    return choice;
}

std::shared_ptr<BackendChoice> BackendChoice::process_choice() {
    static const std::shared_ptr<BackendChoice> choice =
        std::make_shared<BackendChoice>(choose_backend);
    return choice;
}

UpdateServices BackendChoice::services() {
    std::lock_guard guard(lock_);
    if (!services_) {
        kind_ = probe_ ? probe_() : BackendKind::Simulated;
        services_ =
            *kind_ == BackendKind::System ? system_update_services() : simulated_update_services();
    }
    return *services_;
}

std::optional<BackendKind> BackendChoice::kind() const {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) return std::nullopt;
    return kind_;
}

BackendKind choose_backend() {
    // The machine's own updates are never stood in for: a machine without bootc shows what its
    // system services report, and its changes fail with their own words.
    return mirn::os_actions::simulated_device() ? BackendKind::Simulated : BackendKind::System;
}

}  // namespace settings::panes::updates
