#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/error.hpp"

// Print queues, their jobs, driverless printers on the network and scanners.
namespace mirn::os_actions::printing {

struct PrinterSupply {
    std::string name;
    // "#rrggbb".
    std::string color;
    std::optional<std::uint8_t> level;

    bool operator==(const PrinterSupply&) const = default;
};

enum QueueState : std::uint8_t {
    queue_ready = 0,
    queue_printing = 1,
    queue_paused = 2,
    queue_offline = 3
};

struct PrintQueue {
    std::string name;
    std::vector<std::string> state_reasons;
    std::optional<std::vector<PrinterSupply>> supplies;
    bool live_details = false;
    std::optional<std::string> message;
    bool is_default = false;
    bool accepting_jobs = false;
    std::uint8_t state = queue_ready;
    std::string model;
    std::string location;

    bool operator==(const PrintQueue&) const = default;
};

enum JobState : std::uint8_t {
    job_waiting = 0,
    job_held = 1,
    job_printing = 2,
    job_stopped = 3,
    job_canceled = 4,
    job_failed = 5,
    job_completed = 6,
    job_unknown = 7,
};

struct PrintJob {
    std::string id;
    std::string title;
    std::string user;
    std::string printer;
    std::vector<std::string> state_reasons;
    std::optional<std::uint32_t> impressions_completed;
    std::optional<std::uint32_t> impressions_total;
    std::uint64_t size = 0;
    std::optional<std::uint8_t> state;
    // Held until someone releases it ("lp -H hold"), not until a time of day: both are told by
    // the same state reason.
    bool held_indefinitely = false;

    // Pages printed of the pages in the job, from 0 to 100; none without both counts.
    std::optional<std::uint8_t> progress_percent() const;

    bool operator==(const PrintJob&) const = default;
};

struct DriverlessPrinter {
    // The printer's IPP URI.
    std::string id;
    std::string name;
    std::optional<std::string> model;

    bool operator==(const DriverlessPrinter&) const = default;
};

struct Scanner {
    std::string device;
    std::string name;

    bool operator==(const Scanner&) const = default;
};

std::expected<std::vector<PrintQueue>, Error> queues();
// Jobs not yet completed or canceled.
std::expected<std::vector<PrintJob>, Error> jobs();
std::expected<std::vector<DriverlessPrinter>, Error> discover_driverless();
// Probes every scanner backend, which can take many seconds: call it off the interface thread.
std::expected<std::vector<Scanner>, Error> scanners();

// Adds a queue named after `name` for a driverless printer the last discovery found at the IPP
// address `id`.
std::expected<void, Error> add_driverless(const std::string& id, const std::string& name);
std::expected<void, Error> set_default(const std::string& queue);
// Resumes (true) or pauses (false) a queue.
std::expected<void, Error> set_enabled(const std::string& queue, bool enabled);
std::expected<void, Error> remove_queue(const std::string& queue);
std::expected<void, Error> cancel_job(const std::string& id);
// Restarts a stopped or failed job from its first page.
std::expected<void, Error> retry_job(const std::string& id);

}  // namespace mirn::os_actions::printing
