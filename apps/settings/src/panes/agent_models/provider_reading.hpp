#pragma once

// The hosted providers as the Agent Models page reads them: the files, read where the page
// follows them, and the keys the vault holds, asked on a worker only. Opening the vault asks the
// place that keeps its key, the Secret Service, which may take seconds to answer or never answer:
// the window never waits for it.

#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agent_provider_config/provider_config.hpp"
#include "model_gateway/api_keys.hpp"
#include "panes/agent_models/provider_actions.hpp"

namespace settings::panes::agent_models {

// The providers that have a key stored, or why the keys cannot be read.
using StoredKeys = std::expected<std::set<std::string, std::less<>>, mirn::model_gateway::ClientError>;

// What the provider files hold; no key store is asked for it.
struct ProviderFiles {
    mirn::agent_provider_config::ProviderConfig config;
    // The keys are sealed under the owner-only local key (the key file's header says so).
    bool local_key = false;
    // The size and time of both files: another stamp is news of a change.
    std::string stamp;
    // The size and time of the key file alone: another one makes what the vault said old.
    std::string keys_stamp;
};

// Reads the provider files as they are now.
ProviderFiles read_provider_files(const ProviderStore& store);

// The ids of every provider in `config`.
std::vector<std::string> provider_ids(const mirn::agent_provider_config::ProviderConfig& config);

// Asks the vault which of `ids` hold a key; for a worker only.
StoredKeys read_stored_keys(const ProviderStore& store, const std::vector<std::string>& ids);

// The hosted providers as the card shows them.
struct ProvidersShown {
    const ProviderFiles& files;
    // None until a worker has asked the vault: the card then claims nothing about the keys.
    const std::optional<StoredKeys>& keys;
    // The providers the vault was asked about: of another, nothing is claimed either.
    const std::vector<std::string>& asked;
};

}  // namespace settings::panes::agent_models
