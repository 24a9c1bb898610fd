/*
 * Maps between the page's schedule labels and the policy's schedule values and actions. It also
 * adapts the firmware layer's install stream to the pane's InstallEvents interface and runs the
 * firmware refresh that both backends share.
 */
#include "panes/updates/update_backend.hpp"

namespace settings::panes::updates {

bool is_schedule_label(std::string_view label) {
    return label == kScheduleSystem || label == kScheduleDaily || label == kScheduleWeekly;
}

// A missing entry or any value other than "daily" or "weekly" falls back to the system schedule.
// For example, "schedule=hourly" reads as "System schedule".
std::string schedule_label_of(const UpdatePolicy& policy) {
    const auto found = policy.find("schedule");
    if (found != policy.end() && found->second == "daily") return std::string(kScheduleDaily);
    if (found != policy.end() && found->second == "weekly") return std::string(kScheduleWeekly);
    return std::string(kScheduleSystem);
}

std::optional<std::string> schedule_policy_action(std::string_view label) {
    if (label == kScheduleSystem) return "schedule-system";
    if (label == kScheduleDaily) return "schedule-daily";
    if (label == kScheduleWeekly) return "schedule-weekly";
    return std::nullopt;
}

namespace {

// Owns the firmware layer's stream and forwards both calls unchanged, so the pane can poll events
// without depending on the stream type.
class StreamEvents final : public InstallEvents {
  public:
    explicit StreamEvents(mirn::os_actions::firmware::FirmwareInstallStream stream)
        : stream_(std::move(stream)) {}
    std::optional<mirn::os_actions::firmware::InstallEvent> try_next() override {
        return stream_.try_next();
    }
    bool closed() const override { return stream_.closed(); }

  private:
    mirn::os_actions::firmware::FirmwareInstallStream stream_;
};

}  // namespace

std::expected<std::unique_ptr<InstallEvents>, std::string> start_firmware_install(
    const std::vector<mirn::os_actions::firmware::FirmwareUpdate>& updates) {
    auto stream = mirn::os_actions::firmware::start_firmware_install(updates);
    // A start failure passes only the error's message text to the caller.
    if (!stream) return std::unexpected(std::move(stream.error().message));
    return std::make_unique<StreamEvents>(std::move(*stream));
}

std::expected<FirmwareLists, std::string> refresh_firmware_lists() {
    namespace fw = mirn::os_actions::firmware;
    // The steps run in order: metadata, update list, then history. A failure at any step returns
    // that step's message and skips the rest.
    if (auto refreshed = fw::refresh_firmware_metadata(); !refreshed) {
        return std::unexpected(refreshed.error().message);
    }
    auto updates = fw::get_firmware_updates();
    if (!updates) return std::unexpected(updates.error().message);
    auto history = fw::get_firmware_history();
    if (!history) return std::unexpected(history.error().message);
    return FirmwareLists{std::move(*updates), std::move(*history)};
}

}  // namespace settings::panes::updates
