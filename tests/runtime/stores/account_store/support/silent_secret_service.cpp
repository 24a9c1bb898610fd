#include "support/silent_secret_service.hpp"

#include <string>
#include <utility>

namespace mirn::account_store::testing {
namespace {

constexpr const char* kNone = "no desktop Secret Service is available";

// The Secret Service's place among the key providers: each call first passes the gate.
class SilentProvider final : public KeyProvider {
  public:
    SilentProvider(std::shared_ptr<SilentSecretService::State> state,
                   std::shared_ptr<KeyShelf> keyring)
        : state_(std::move(state)), keyring_(KeySource::secret_service, std::move(keyring)) {}

    KeySource source() const override { return KeySource::secret_service; }
    bool available() override { return pass() && keyring_.available(); }
    std::expected<std::optional<mirn::secret::SecretString>, std::string> load_key() override {
        if (!pass()) return std::unexpected(std::string(kNone));
        return keyring_.load_key();
    }
    std::expected<mirn::secret::SecretString, std::string> store_new_key(
        const mirn::secret::SecretString& key) override {
        if (!pass()) return std::unexpected(std::string(kNone));
        return keyring_.store_new_key(key);
    }

  private:
    // Whether the call is answered as by a keyring: a silent service holds a call from any
    // thread but the window's until it answers or goes away.
    bool pass() {
        std::unique_lock guard(state_->lock);
        using Mode = SilentSecretService::Mode;
        if (state_->mode == Mode::absent) return false;
        if (state_->mode == Mode::silent && std::this_thread::get_id() == state_->window) {
            ++state_->asked_on_window;
            return false;
        }
        if (state_->mode == Mode::silent) {
            ++state_->held;
            state_->changed.notify_all();
            state_->changed.wait(guard, [&] { return state_->mode != Mode::silent; });
            --state_->held;
        }
        return state_->mode == Mode::answering;
    }

    std::shared_ptr<SilentSecretService::State> state_;
    MemoryKeyProvider keyring_;
};

}  // namespace

SilentSecretService::SilentSecretService()
    : scope_([state = state_, keyring = keyring, local = local](const std::filesystem::path&) {
          KeyProviders providers;
          providers.push_back(std::make_unique<SilentProvider>(state, keyring));
          providers.push_back(std::make_unique<MemoryKeyProvider>(KeySource::local_key_file, local));
          return providers;
      }) {}

SilentSecretService::~SilentSecretService() {
    // Calls still held end as with no Secret Service, so that nothing waits past the test.
    set_mode(Mode::absent);
}

void SilentSecretService::set_mode(Mode mode) {
    std::lock_guard guard(state_->lock);
    state_->mode = mode;
    state_->changed.notify_all();
}

int SilentSecretService::asked_on_window() const {
    std::lock_guard guard(state_->lock);
    return state_->asked_on_window;
}

bool SilentSecretService::holds_a_call(std::chrono::seconds limit) const {
    std::unique_lock guard(state_->lock);
    return state_->changed.wait_for(guard, limit, [&] { return state_->held > 0; });
}

}  // namespace mirn::account_store::testing
