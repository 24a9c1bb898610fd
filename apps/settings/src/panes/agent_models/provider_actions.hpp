#pragma once

// What the providers card's own buttons do, and how the local provider follows the model
// manager. Each answers the notice for the person, what was saved or why nothing was; none ever
// holds key text beyond the call. They wait for the provider files' locks: the page runs them on
// its worker (ProviderSaves), never on the window's thread.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panes/agent_models/local_model_records.hpp"
#include "panes/agent_models/provider_buffers.hpp"

namespace settings::panes::agent_models {

// Where the provider configuration and the API keys live.
struct ProviderStore {
    std::filesystem::path config;
    std::filesystem::path key_dir;
    static ProviderStore defaults();
};

inline constexpr std::string_view kProviderGone = "Provider is no longer available.";

// The provider's removal asked for, and backed out of: presses the pane takes from the control
// document, and the id of the way back's button.
std::string provider_removal_press(std::string_view provider_id);
std::string provider_keep_press(std::string_view provider_id);
std::string keep_provider_id(std::string_view provider_id);
inline constexpr std::string_view kBlankApiKey = "enter an API key";

// The card's presses of a provider's Save details, Save key and Remove key buttons, which the
// pane takes from the control document.
std::string provider_details_press(std::string_view provider_id);
std::string provider_key_press(std::string_view provider_id);
std::string provider_key_removal_press(std::string_view provider_id);

// The notice of a save: what was saved, or why nothing was.
using ProviderNotice = std::expected<std::string, std::string>;

// Saves the typed name, endpoint and model of the provider.
ProviderNotice save_provider_details(const ProviderStore& store, std::string_view provider_id,
                                     const ProviderFields& fields);
// The refusal of a key no save could store (nothing but blanks typed), known at the press:
// none for a key worth saving.
std::optional<std::string> unsavable_key(std::string_view key);
// Moves the typed key into the vault; the buffer is left empty and zeroed whatever happens.
ProviderNotice save_provider_key(const ProviderStore& store, std::string_view provider_id,
                                 mirn::secret::SecretBuffer& key);
ProviderNotice remove_provider_key(const ProviderStore& store, std::string_view provider_id);

// Points the local provider at the running loopback model and lists the ready models; only
// for a snapshot the model manager answered. Errors are silent: the next snapshot retries.
void sync_local_provider(const ProviderStore& store, std::span<const InstalledLocalModel> models);

}  // namespace settings::panes::agent_models
