#pragma once

// One pairing runs as a job of the pane's pairing slot, off the UI thread; the pane polls the
// slot without waiting, and a pairing whose pane is gone has its result dropped.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "panes/bluetooth/bluetooth_backend.hpp"
#include "panes/kit/job_slot.hpp"

namespace settings::panes::bluetooth {

struct PairResult {
    std::string path;
    Answer<std::optional<std::string>> result;
};

// The pairing work, ready to run off the UI thread.
using PairingJob = std::move_only_function<PairResult()>;
// Starts the pairing in the slot; the text when it could not start.
using PairingStarter =
    std::function<std::expected<void, std::string>(JobSlot<PairResult>& slot, PairingJob job)>;
// The pane's starter: the job runs on the shared runtime; it cannot start while the window closes.
std::expected<void, std::string> start_pairing_job(JobSlot<PairResult>& slot, PairingJob job);

// The work: pairs `path` on `backend`. An exception from the backend becomes a pairing failure
// with its text.
PairResult run_pairing(const std::shared_ptr<BluetoothBackend>& backend, std::string path);

}  // namespace settings::panes::bluetooth
