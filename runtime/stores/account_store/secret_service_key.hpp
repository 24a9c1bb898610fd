#pragma once

#include <filesystem>
#include <optional>

#include "account_store/key_source.hpp"

namespace mirn::account_store {

// The environment variable that sets how long one call to the Secret Service may take
// (milliseconds; one second when absent or unreadable).
inline constexpr const char* kSecretServicePatienceVariable = "MIRN_SECRET_SERVICE_PATIENCE_MS";

// The vault key kept by the desktop Secret Service (through libsecret), one item per vault
// folder. Without a session bus, or with a bus on which no Secret Service is running or
// activatable, the provider reports itself unavailable after at most one short bus call, and
// never starts a bus of its own. Every call to the service is limited to one second, so an
// unlock prompt the service cannot show (or that is not answered in time) counts as dismissed:
// the key is then not stored, and a new vault keeps its key in the local key file instead.
// Callers ask from workers only: a service that holds its calls holds the caller that long.
class SecretServiceKey final : public KeyProvider {
  public:
    explicit SecretServiceKey(std::filesystem::path vault_dir);

    KeySource source() const override { return KeySource::secret_service; }
    bool available() override;
    bool unanswered() const override { return unanswered_; }
    std::expected<std::optional<mirn::secret::SecretString>, std::string> load_key() override;
    std::expected<mirn::secret::SecretString, std::string> store_new_key(
        const mirn::secret::SecretString& key) override;

  private:
    // Whether the service holds this vault's key in a collection that is locked.
    bool locked_item_exists() const;

    std::string vault_attribute_;
    // Beside the local key of the same vault: one lock per vault, whichever place keeps its key.
    std::filesystem::path key_lock_path_;
    std::optional<bool> available_;
    bool unanswered_ = false;
};

}  // namespace mirn::account_store
