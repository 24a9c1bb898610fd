#pragma once

// The About section's pane: the device's facts are read from system files on a job when the
// pane is made, never on the UI thread, and the page shows them once they are in. UI thread only.

#include <optional>
#include <string_view>

#include "panes/about/about_facts.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/pane_inputs.hpp"

namespace settings::panes::about {

class AboutPane final : public Pane {
  public:
    explicit AboutPane(SystemFiles files = {});

    std::string_view type_name() const override { return "settings::panes::about::AboutPane"; }
    std::string_view widget_name() const override { return "AboutPane"; }

    // None until the reading is in.
    const std::optional<AboutFacts>& facts() const { return facts_; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    // The identity folder as another program left it, over the facts read before.
    void show_identity(IdentityReading identity);

    JobSlot<AboutFacts> reading_;
    std::optional<AboutFacts> facts_;
    // The identity folder last read while the page is open: the facts' reading, begun before,
    // may bring an older one.
    std::optional<IdentityReading> followed_identity_;
};

// The page the About section shows.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::about
