#pragma once

#include <cstdint>
#include <memory>

#include "settings_store/hardware/display_backend.hpp"
#include "settings_store/hardware/restore_timer.hpp"

namespace mirn::settings_store::hardware {

// The displays of the simulated device: each entry of "display.outputs" in its state document
// becomes one output, and "display.config" (connector -> entry) the configuration.
//
// An output entry holds "connector" (required) and, each optional: "name", "connected" (true),
// "built_in" (true for eDP, LVDS and DSI connectors), "modes" and "current_mode" (OutputMode
// objects), "color_profiles" ([{"id","name"}]), "hdr_available", "hdr_advertised", "hdr_note",
// "vrr_available", "vrr_advertised", "vrr_note" and "card". Members of the wrong type read as
// absent. A state document that cannot be read gives a snapshot without outputs and an empty
// configuration.
//
// The transaction lives in "display.transaction": "id", "phase", "message", "deadline_ms", and
// the "previous" and "requested" configurations. A request is checked against the connected
// outputs; "display.confirm_timeout_ms" sets how long Keep may take (15 s without it), and a
// text in "display.compositor_rejects" makes the next request end rejected with that message.
// Every load first restores a record whose deadline passed; a request also arms this backend's
// timer, which does the same at the deadline.
class SimDisplayBackend final : public DisplayBackend {
  public:
    SimDisplayBackend();
    ~SimDisplayBackend() override;

    DisplayHardwareSnapshot snapshot() const override;
    DisplayConfig config() const override;
    std::optional<DisplayTransaction> transaction() const override;
    std::expected<void, std::string> request_transaction(
        const DisplayConfig& config) const override;
    std::expected<void, std::string> confirm_transaction(std::uint64_t id) const override;
    std::expected<void, std::string> revert_transaction(std::uint64_t id) const override;
    // The device document: any change of the device counts as a change of the snapshot.
    std::optional<std::filesystem::path> snapshot_path() const override;

  private:
    // Puts the previous configuration back when the waiting record's deadline has passed.
    void restore_expired() const;
    void on_deadline() const;
    // Ends the waiting record `id` in `phase` (kept or reverted).
    std::expected<void, std::string> decide(std::uint64_t id, std::uint8_t phase) const;

    std::unique_ptr<RestoreTimer> timer_;
};

}  // namespace mirn::settings_store::hardware
