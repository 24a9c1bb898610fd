#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "settings_store/hardware/display_backend.hpp"
#include "settings_store/hardware/restore_timer.hpp"

namespace mirn::settings_store::hardware {

// The displays of an X server, through its RandR extension. Every X call happens on the thread
// "display-randr", which holds a connection of its own; the calls of this interface only read
// what that thread last published or hand it work, so they never wait on the server.
//
// A transaction applies the requested configuration in one change of the server, then waits
// for Keep until its deadline. The configuration to go back to is written to `restore_file`
// before anything changes, and a restore watch (restore_watch.hpp) is started for it: the
// deadline, Revert and the end of the backend put it back, and after a crash the watch does at
// the deadline (or a later start of the program, whichever comes first).
//
// Night Light is not painted here: the desktop's compositor applies it from the saved
// preference. Colour ramps set by a client stay after it ends, so a client that painted them
// would leave them warm after a crash and take the warm ones for the originals next time.
class RandrDisplayBackend final : public DisplayBackend {
  public:
    struct Options {
        // As DISPLAY gives it.
        std::string display_name;
        std::filesystem::path restore_file;
        std::uint64_t confirm_timeout_ms = kDefaultConfirmTimeoutMs;
        // The restore watch's executable.
        std::filesystem::path restore_watch = default_restore_watch();
    };

    explicit RandrDisplayBackend(Options options);
    ~RandrDisplayBackend() override;

    DisplayHardwareSnapshot snapshot() const override;
    DisplayConfig config() const override;
    std::optional<DisplayTransaction> transaction() const override;
    std::expected<void, std::string> request_transaction(
        const DisplayConfig& config) const override;
    std::expected<void, std::string> confirm_transaction(std::uint64_t id) const override;
    std::expected<void, std::string> revert_transaction(std::uint64_t id) const override;
    std::uint64_t generation() const override;

    // Waits until the server was read once and no work is left; false at the limit. For tests.
    bool settle(std::chrono::milliseconds limit) const;

    // Where the configuration to go back to is kept: in the user's state folder.
    static std::filesystem::path default_restore_file();
    // The restore watch installed beside the running program.
    static std::filesystem::path default_restore_watch();

    struct State;

  private:
    // Keep or Revert of the record `id` while it waits for Keep.
    std::expected<void, std::string> decide(std::uint64_t id, bool keep) const;
    // As the backend ends: puts back a layout that is still unkept, waiting until `until` at most.
    void put_back_unkept(std::chrono::steady_clock::time_point until);

    std::shared_ptr<State> state_;
    std::unique_ptr<RestoreTimer> timer_;
    std::jthread worker_;
};

}  // namespace mirn::settings_store::hardware
