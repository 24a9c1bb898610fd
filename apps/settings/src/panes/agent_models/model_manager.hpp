#pragma once

// How the system asks the model manager ("mirn-model-manager") about local models: one bounded
// run of the command per operation. Every call blocks for up to its time limit, so callers run
// it on a worker, never on the UI thread.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bounded_command/command.hpp"
#include "panes/agent_models/local_model_records.hpp"

namespace settings::panes::agent_models {

inline constexpr std::string_view kModelManagerProgram = "mirn-model-manager";

using ServiceResult = std::expected<void, std::string>;

class LocalModelService {
  public:
    virtual ~LocalModelService() = default;
    virtual std::expected<LocalModelSnapshot, std::string> snapshot() const = 0;
    virtual ServiceResult install(const LocalModelPackage& package) const = 0;
    virtual ServiceResult start(std::string_view id) const = 0;
    virtual ServiceResult stop(std::string_view id) const = 0;
    virtual ServiceResult remove(std::string_view id) const = 0;
    virtual ServiceResult stage_accelerator() const = 0;
};

// The model manager found on PATH. Stateless; share it freely.
class ModelManagerService final : public LocalModelService {
  public:
    std::expected<LocalModelSnapshot, std::string> snapshot() const override;
    ServiceResult install(const LocalModelPackage& package) const override;
    ServiceResult start(std::string_view id) const override;
    ServiceResult stop(std::string_view id) const override;
    ServiceResult remove(std::string_view id) const override;
    ServiceResult stage_accelerator() const override;
};

// Runs the model manager with `args`; a runner failure is "model service is unavailable: {}".
std::expected<mirn::bounded_command::Output, std::string> run_model_manager(
    std::span<const std::string> args, std::chrono::seconds time_limit);

// The snapshot of the model manager on PATH.
std::expected<LocalModelSnapshot, std::string> read_local_model_snapshot();

// The stand-in while the model manager cannot be reached, judged from the memory size in
// `meminfo`.
LocalModelSnapshot fallback_snapshot(const std::filesystem::path& meminfo = "/proc/meminfo");

}  // namespace settings::panes::agent_models
