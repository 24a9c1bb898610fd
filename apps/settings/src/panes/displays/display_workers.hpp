#pragma once

// The Displays pane's jobs: the probe reads the brightness and whether an ambient-light sensor
// exists once; a brightness job carries out one brightness change, one at a time; a reading of
// the displays runs at open and whenever the snapshot changed. All run through the pane's job
// slots, off the UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "os_actions/dispatcher.hpp"
#include "settings_store/hardware/display_config.hpp"
#include "settings_store/hardware/display_snapshot.hpp"
#include "settings_store/hardware/display_transaction.hpp"

namespace settings::panes::displays {

struct BrightnessProbe {
    float brightness = 0.5F;
    bool has_ambient_light_sensor = false;
    // Why the brightness could not be read; `brightness` is then nobody's answer.
    std::optional<std::string> failure;
};

// A brightness change: `percent` of `maximum`.
struct BrightnessRequest {
    float percent = 0.0F;
    float maximum = 100.0F;
};

// The new fraction, or the error's text.
using BrightnessReply = std::variant<float, std::string>;

// The displays as the device lists them now, with the stored layout; what the page's snapshot
// look compares to tell a change.
struct DisplayReading {
    mirn::settings_store::hardware::DisplayHardwareSnapshot snapshot;
    mirn::settings_store::hardware::DisplayConfig config;
    std::uint64_t generation = 0;
    std::optional<std::filesystem::file_time_type> modified;
};

// One turn of the display transaction: at most one request each of Apply (with the staged
// layout), Keep and Revert, then the record read as it stands.
struct TransactionAsk {
    std::optional<mirn::settings_store::hardware::DisplayConfig> apply;
    bool keep = false;
    bool revert = false;
    // The record the page last followed: the stored layout is read again only when a record
    // other than this one has ended.
    std::optional<std::pair<std::uint64_t, std::uint8_t>> seen;
};

struct TransactionTurn {
    // Why a request was refused, in the order asked.
    std::vector<std::string> failures;
    std::optional<mirn::settings_store::hardware::DisplayTransaction> transaction;
    // The stored layout, read when the record has newly ended.
    std::optional<mirn::settings_store::hardware::DisplayConfig> config;
};

// Which jobs the pane may start; a test leaves one out to see the pane answer without it.
struct WorkerOptions {
    bool start_probe = true;
    bool start_brightness = true;
};

// Reads the device's brightness (half, with the failure, when it cannot be read) and its light
// sensor.
BrightnessProbe probe_brightness();

// Reads the displays: the display server (or the simulated device) may take its time, so the
// pane reads them on its worker.
DisplayReading read_displays();

// When the snapshot was last changed on disk, where the backend keeps it in a file.
std::optional<std::filesystem::file_time_type> display_snapshot_time();

// Carries out `ask`: the device's transaction record is read, and written, under its lock,
// which a large simulated device holds for seconds, so the pane takes its turns on its worker.
TransactionTurn turn_transaction(const TransactionAsk& ask);

// Applies one change through the dispatcher.
BrightnessReply change_brightness(mirn::os_actions::Dispatcher& dispatcher,
                                  BrightnessRequest request);

}  // namespace settings::panes::displays
