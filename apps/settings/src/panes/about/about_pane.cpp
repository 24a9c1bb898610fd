/*
 * Builds the About pane. The facts are read once in a background job and picked up by sync_state,
 * while changes to the identity index are followed and folded into the facts already shown. The
 * followed identity is kept on its own because it may arrive before the background reading ends;
 * whichever of the two comes second applies it.
 */
#include "panes/about/about_pane.hpp"

#include <string>
#include <utility>

#include "identities/identities.hpp"
#include "panes/about/about_view.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes::about {
namespace {

// What the page says when the reading itself stopped: every fact's own fallback.
AboutFacts unread_facts() {
    AboutFacts facts;
    facts.os = facts.kernel = facts.uptime = facts.processor = facts.memory =
        facts.architecture = std::string(kUnknown);
    facts.hostname = std::string(kThisDevice);
    return facts;
}

void take_identity(AboutFacts& facts, const IdentityReading& identity) {
    facts.identity = identity.active;
    facts.identities_available = identity.available;
    facts.identities_unreadable = identity.unreadable;
}

}  // namespace

AboutPane::AboutPane(SystemFiles files) {
    // A failed reading still yields facts, with every field at its fallback, so the page shows the
    // fallbacks instead of staying empty.
    reading_.on_failure([](const JobFailure&) { return unread_facts(); });
    // The files are moved into the job. The stop token is not consulted, so the reading runs to
    // its end.
    reading_.spawn([files = std::move(files)](JobTicket<AboutFacts> ticket, std::stop_token) {
        std::move(ticket).publish(load_about_facts(files));
    });
    set_waiting(reading_.is_active());
    // Without an identity folder in the environment nothing is followed, and the identity stays as
    // the one-time reading gave it.
    if (const auto dir = mirn::identities::unix::identity_dir_from_env()) {
        follow_files({mirn::identities::unix::index_path(*dir)}, load_workspace_identity,
                     [this](IdentityReading identity) { show_identity(std::move(identity)); });
    }
}

void AboutPane::show_identity(IdentityReading identity) {
    followed_identity_ = std::move(identity);
    // Before the facts arrive the reading is only stored; sync_state applies it once they do.
    if (!facts_) return;
    take_identity(*facts_, *followed_identity_);
    state_changed();
}

void AboutPane::sync_state(mirn::toolkit::SyncContext&) {
    if (auto facts = reading_.poll()) {
        facts_ = std::move(*facts);
        // This overrides the identity the job read, because the followed one may be newer.
        if (followed_identity_) take_identity(*facts_, *followed_identity_);
        state_changed();
    }
    set_waiting(reading_.is_active());
}

mirn::toolkit::WidgetBox AboutPane::view() const {
    // While the reading is still under way the page is an empty column.
    if (!facts_) return page_column({});
    return about_view(*facts_);
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs&) { return std::make_unique<AboutPane>(); }

}  // namespace settings::panes::about
