/*
 * Shows the privacy page: the constructor reads access and privacy status at once and starts the
 * slow security probes on a blocking worker. Each sync then takes their result when it has
 * arrived, and view renders whatever state_ holds.
 */
#include "panes/privacy/privacy_pane.hpp"

#include <utility>

#include "collab_types/access_state.hpp"
#include "mirn_rt/app.hpp"

namespace settings::panes::privacy {

PrivacyPane::PrivacyPane(std::filesystem::path efivars) {
    state_.access = workspace_grants(collab_types::read_access_state());
    state_.status = os_actions::privacy::get_privacy_status();
    if (auto ticket = probes_.begin()) {
        // The join handle is dropped: the closure runs on and its result reaches the slot.
        (void)app_spawn_blocking(
            mirn::rt::app::app(),
            [ticket = std::move(*ticket), efivars = std::move(efivars)]() mutable {
                std::move(ticket).publish(probe_security(efivars));
            });
    }
    set_waiting(probes_.is_active());
}

void PrivacyPane::sync_state(toolkit::SyncContext&) {
    // A result appears here only after the worker has published it; the security rows are filled
    // and a redraw is requested.
    if (auto security = probes_.poll()) {
        state_.security = std::move(*security);
        state_changed();
    }
    set_waiting(probes_.is_active());
}

toolkit::WidgetBox PrivacyPane::view() const { return privacy_page(state_); }

toolkit::WidgetBox make_privacy_pane() { return std::make_unique<PrivacyPane>(); }

}  // namespace settings::panes::privacy
