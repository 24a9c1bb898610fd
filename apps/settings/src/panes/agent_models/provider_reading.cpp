#include "panes/agent_models/provider_reading.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

namespace settings::panes::agent_models {
namespace {

// The size and time of a file, or a mark for its absence, so that a change shows.
std::string file_stamp(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return "-";
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) return "?";
    return fmt::format("{}:{}", size, time.time_since_epoch().count());
}

}  // namespace

ProviderFiles read_provider_files(const ProviderStore& store) {
    // Stamped first: a change made while the files are read is news at the next reading.
    std::string keys_stamp = file_stamp(store.key_dir / mirn::model_gateway::kKeyFileName);
    std::string stamp = file_stamp(store.config) + "|" + keys_stamp;
    return {.config = mirn::agent_provider_config::ProviderConfig::load_from(store.config),
            .local_key = mirn::model_gateway::keys_use_local_key_in(store.key_dir),
            .stamp = std::move(stamp),
            .keys_stamp = std::move(keys_stamp)};
}

std::vector<std::string> provider_ids(const mirn::agent_provider_config::ProviderConfig& config) {
    std::vector<std::string> ids;
    for (const auto& profile : config.providers()) ids.push_back(profile.id);
    return ids;
}

StoredKeys read_stored_keys(const ProviderStore& store, const std::vector<std::string>& ids) {
    return mirn::model_gateway::stored_keys_in(store.key_dir, ids);
}

}  // namespace settings::panes::agent_models
