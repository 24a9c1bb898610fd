#pragma once

// The Device Privacy & Security section: a read-only report of the privacy hardware, the
// device's security state and the access applications hold beyond their workspace. The access
// record is read when the page is built. The privacy hardware (which asks the audio service) and
// the security probes (which may block for seconds) are read on workers started then; their rows
// read "Checking…" until each answers. The applications recording follow the audio server's own
// changes while the page is shown.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/audio_graph.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/job_stream.hpp"
#include "panes/kit/pane.hpp"
#include "panes/kit/pane_inputs.hpp"
#include "panes/permissions/privacy_view.hpp"

namespace settings::panes::permissions {

// UI thread only.
class PermissionsPane final : public Pane {
  public:
    explicit PermissionsPane(std::filesystem::path efivars = std::filesystem::path(kEfiVariablesFolder));

    std::string_view type_name() const override {
        return "settings::panes::permissions::PermissionsPane";
    }
    std::string_view widget_name() const override { return "PermissionsPane"; }

    const PrivacyPageState& state() const { return state_; }

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;

    PrivacyPageState state_;
    JobSlot<mirn::os_actions::privacy::PrivacyStatus> hardware_;
    JobSlot<SecurityState> probes_;
    // The audio graph's readings since the last sync, and the newest one the page has not taken
    // yet because the hardware was not read.
    JobChannel<mirn::media::audio::GraphReading> graph_reports_;
    std::unique_ptr<mirn::media::audio::GraphWatch> graph_watch_;
    std::optional<mirn::media::audio::GraphReading> untaken_graph_;
};

// The page the Device Privacy & Security section shows.
mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::permissions
