/*
 * Holds the process-wide display backend and sends every display load and transaction request to
 * it. An installed backend, kept behind a mutex, comes first; without one, the machine's backend
 * is chosen on first need and kept for the process's life. The base class refuses every
 * transaction with one fixed message and reports no snapshot path and generation 0, so a backend
 * overrides only what it supports. Callers get a shared_ptr copy, so installing another backend
 * does not free one that a load is still using.
 */
#include "settings_store/hardware/display_backend.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "os_actions/device_backend.hpp"
#include "settings_store/hardware/drm_display_backend.hpp"
#include "settings_store/hardware/randr_display_backend.hpp"
#include "settings_store/hardware/sim_display_backend.hpp"

namespace mirn::settings_store::hardware {
namespace {

// The override slot; while its backend is null, the machine's choice is used.
struct Installed {
    std::mutex mutex;
    std::shared_ptr<const DisplayBackend> backend;
};

Installed& installed() {
    static Installed slot;
    return slot;
}

constexpr std::string_view kNoTransactions = "display transactions are unavailable on this device";

// The process's own displays, chosen once: the simulated device when it uses one, else the X
// server of the session, else what the kernel lists.
std::shared_ptr<const DisplayBackend> machine_backend() {
    // A function-local static, so the choice is made once even when several threads ask at once.
    // Later changes to DISPLAY do not move it.
    static const std::shared_ptr<const DisplayBackend> chosen =
        []() -> std::shared_ptr<const DisplayBackend> {
        if (mirn::os_actions::simulated_device())
            return std::make_shared<const SimDisplayBackend>();
        // An unset DISPLAY and an empty one both skip RandR and fall through to the kernel's DRM
        // listing.
        if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
            return std::make_shared<const RandrDisplayBackend>(
                RandrDisplayBackend::Options{display, RandrDisplayBackend::default_restore_file()});
        }
        return std::make_shared<const DrmDisplayBackend>("/sys/class/drm");
    }();
    return chosen;
}

}  // namespace

std::optional<DisplayTransaction> DisplayBackend::transaction() const { return std::nullopt; }

std::expected<void, std::string> DisplayBackend::request_transaction(const DisplayConfig&) const {
    return std::unexpected(std::string(kNoTransactions));
}

std::expected<void, std::string> DisplayBackend::confirm_transaction(std::uint64_t) const {
    return std::unexpected(std::string(kNoTransactions));
}

std::expected<void, std::string> DisplayBackend::revert_transaction(std::uint64_t) const {
    return std::unexpected(std::string(kNoTransactions));
}

std::optional<std::filesystem::path> DisplayBackend::snapshot_path() const { return std::nullopt; }

// This 0 never moves, so a caller comparing generations sees no change from a backend that keeps
// this default.
std::uint64_t DisplayBackend::generation() const { return 0; }

void install_display_backend(std::shared_ptr<const DisplayBackend> backend) {
    auto& slot = installed();
    const std::scoped_lock lock(slot.mutex);
    slot.backend = std::move(backend);
}

std::shared_ptr<const DisplayBackend> installed_display_backend() {
    auto& slot = installed();
    const std::scoped_lock lock(slot.mutex);
    // The copy of the shared_ptr is taken under the lock, so a concurrent install cannot free the
    // backend while the caller uses it.
    if (slot.backend) return slot.backend;
    return machine_backend();
}

// The backend is looked up on every call. After an install, the number comes from the new backend
// and may even go back, for example to 0 for a backend that keeps the base default.
std::uint64_t display_snapshot_generation() { return installed_display_backend()->generation(); }

DisplayHardwareSnapshot DisplayHardwareSnapshot::load() {
    return installed_display_backend()->snapshot();
}

DisplayConfig DisplayConfig::load() { return installed_display_backend()->config(); }

std::optional<DisplayTransaction> DisplayTransaction::load() {
    return installed_display_backend()->transaction();
}

std::expected<void, std::string> DisplayTransaction::request(const DisplayConfig& config) {
    return installed_display_backend()->request_transaction(config);
}

std::expected<void, std::string> DisplayTransaction::request_confirmation() const {
    return installed_display_backend()->confirm_transaction(id);
}

std::expected<void, std::string> DisplayTransaction::request_revert() const {
    return installed_display_backend()->revert_transaction(id);
}

std::uint64_t unix_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before the epoch gives 0 rather than a negative count turned into a huge
    // unsigned value.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::optional<std::filesystem::path> display_snapshot_path() {
    return installed_display_backend()->snapshot_path();
}

}  // namespace mirn::settings_store::hardware
