#pragma once

// The local-model state the model manager reports: the device's hardware fit, the release it
// recommends, the models on the device with their phase, and the signed accelerator stack.
// Only ever read, from the model manager's standard output.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace settings::panes::agent_models {

enum class HardwareFit : std::uint8_t { excellent = 0, good = 1, tight = 2, unsupported = 3 };

// "Excellent fit", "Good fit", "Will run, with limits", "Not enough memory".
std::string_view fit_label(HardwareFit fit);

struct HardwareRecommendation {
    HardwareFit fit = HardwareFit::tight;
    std::uint16_t memory_gib = 0;
    std::string accelerator;
    std::optional<std::uint16_t> accelerator_memory_gib;
    std::optional<std::uint16_t> free_storage_gib;
    std::string reason;
    bool operator==(const HardwareRecommendation&) const = default;
};

// One signed and pinned model release.
struct LocalModelPackage {
    std::string id{};
    std::string name{};
    std::string description{};
    std::string source{};
    std::string revision{};
    std::string license{};
    std::string license_url{};
    std::uint64_t download_bytes = 0;
    std::uint64_t installed_bytes = 0;
    bool vision = false;
    bool face_recognition = false;
    bool operator==(const LocalModelPackage&) const = default;
};

struct LocalModelEndpoint {
    std::string url;
    std::string model_id;
    bool operator==(const LocalModelEndpoint&) const = default;
};

namespace phase {
struct Downloading {
    std::uint64_t downloaded_bytes = 0;
    std::uint64_t total_bytes = 0;
    bool operator==(const Downloading&) const = default;
};
struct Installing {
    std::optional<std::uint8_t> percent;
    std::string message;
    bool operator==(const Installing&) const = default;
};
struct Ready {
    bool running = false;
    std::optional<LocalModelEndpoint> endpoint;
    bool operator==(const Ready&) const = default;
};
struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
};
}  // namespace phase

// Written as an object whose "state" names the variant.
using LocalModelPhase =
    std::variant<phase::Downloading, phase::Installing, phase::Ready, phase::Error>;

struct InstalledLocalModel {
    LocalModelPackage package;
    LocalModelPhase phase;
    bool operator==(const InstalledLocalModel&) const = default;
};

namespace accelerator {
struct Available {
    bool operator==(const Available&) const = default;
};
struct Queued {
    bool operator==(const Queued&) const = default;
};
struct Staging {
    bool operator==(const Staging&) const = default;
};
struct RestartRequired {
    bool operator==(const RestartRequired&) const = default;
};
struct Active {
    bool operator==(const Active&) const = default;
};
struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
};
}  // namespace accelerator

// Written as an object whose "state" names the variant.
using AcceleratorSetupState =
    std::variant<accelerator::Available, accelerator::Queued, accelerator::Staging,
                 accelerator::RestartRequired, accelerator::Active, accelerator::Error>;

struct AcceleratorSetup {
    std::string boot_pack_id;
    AcceleratorSetupState status;
    bool operator==(const AcceleratorSetup&) const = default;
};

struct LocalModelSnapshot {
    HardwareRecommendation hardware;
    std::optional<LocalModelPackage> recommendation;
    std::vector<InstalledLocalModel> models;
    std::optional<AcceleratorSetup> accelerator_setup;
    bool operator==(const LocalModelSnapshot&) const = default;
};

// Parses the model manager's snapshot document; the error names the failing key or value and
// where it stands.
std::expected<LocalModelSnapshot, std::string> parse_local_model_snapshot(std::string_view bytes);

// Downloading or installing.
bool is_busy(const LocalModelPhase& phase);
// Queued or staging.
bool is_busy(const AcceleratorSetupState& state);
// Any model or the accelerator stack is busy.
bool is_busy(const LocalModelSnapshot& snapshot);
// Ready and running, with an endpoint that serves the package's id on a loopback URL.
bool served_on_loopback(const InstalledLocalModel& model);
// The recommendation may be installed: the fit allows it and no accelerator setup is pending.
bool install_allowed(const LocalModelSnapshot& snapshot);

}  // namespace settings::panes::agent_models
