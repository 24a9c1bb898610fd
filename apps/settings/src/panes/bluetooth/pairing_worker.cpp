/*
 * Runs one Bluetooth pairing as a job of a JobSlot. start_pairing_job hands the slot a job, and
 * run_pairing is the work such a job runs: it turns the backend's answer, or its exception, into a
 * PairResult that carries the path.
 */
#include "panes/bluetooth/pairing_worker.hpp"

#include <exception>
#include <utility>

#include "panes/bluetooth/bluetooth_messages.hpp"

namespace settings::panes::bluetooth {

std::expected<void, std::string> start_pairing_job(JobSlot<PairResult>& slot, PairingJob job) {
    const bool started =
        slot.spawn([job = std::move(job)](JobTicket<PairResult> ticket, std::stop_token) mutable {
            // The stop token is ignored, so a started pairing runs to its end.
            std::move(ticket).publish(job());
        });
    // A refused spawn is reported as the window closing.
    if (!started) return std::unexpected(std::string(msg::kWindowClosing));
    return {};
}

PairResult run_pairing(const std::shared_ptr<BluetoothBackend>& backend, std::string path) {
    // Starts as an error with empty text; both branches below overwrite it.
    Answer<std::optional<std::string>> result = std::unexpected(std::string());
    try {
        result = backend->pair(path);
    } catch (const std::exception& error) {
        result = std::unexpected(std::string(error.what()));
    }
    return PairResult{std::move(path), std::move(result)};
}

}  // namespace settings::panes::bluetooth
