#pragma once

// Helpers shared by the tests of the account stores and of the application's account code.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account_store/file_ops.hpp"
#include "account_store/key_providers.hpp"

namespace mirn::account_store::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// What a stand-in key store holds; shared so that a vault reopened later finds the same key.
struct KeyShelf {
    bool available = true;
    std::optional<mirn::secret::SecretString> key;
    int stores = 0;  // how many keys were stored
    // Set: the store answers but refuses to keep a new key with this text, as a locked keyring
    // whose unlock prompt cannot be shown does.
    std::optional<std::string> refusal;
};

// A key provider kept in memory, standing in for the Secret Service or the key file.
class MemoryKeyProvider final : public KeyProvider {
  public:
    MemoryKeyProvider(KeySource source, std::shared_ptr<KeyShelf> shelf)
        : source_(source), shelf_(std::move(shelf)) {}

    KeySource source() const override { return source_; }
    bool available() override { return shelf_->available; }
    std::expected<std::optional<mirn::secret::SecretString>, std::string> load_key() override;
    std::expected<mirn::secret::SecretString, std::string> store_new_key(
        const mirn::secret::SecretString& key) override;

  private:
    KeySource source_;
    std::shared_ptr<KeyShelf> shelf_;
};

// Installs an in-memory "Secret Service" (unavailable unless asked) followed by an in-memory
// local key for every vault opened while it lives; no test reaches a real keyring.
class MemoryKeys {
  public:
    explicit MemoryKeys(bool secret_service_available = false);

    std::shared_ptr<KeyShelf> secret_service = std::make_shared<KeyShelf>();
    std::shared_ptr<KeyShelf> local = std::make_shared<KeyShelf>();

  private:
    ScopedKeyProviderFactory scope_;
};

// File operations that pass through to the disk until told otherwise: `fail_on` makes the
// matching call fail with an error; `crash_on` makes it throw SimulatedCrash, so that the change
// under way stops there as if the program had died (nothing after it runs, nothing is undone).
struct SimulatedCrash {};

class ScriptedFileOps final : public FileOps {
  public:
    enum class Action { fail, crash };

    ScriptedFileOps();

    // Calls are numbered from 0 in the order they happen, writes and removals alike.
    void act_on_call(std::size_t index, Action action) { scripted_ = {{index, action}}; }
    // Every call touching a file with this name fails, from now on.
    void fail_file(std::string name) { failing_name_ = std::move(name); }

    std::size_t calls() const { return calls_; }

    std::expected<void, std::string> write(const std::filesystem::path& path,
                                           std::string_view bytes, mode_t mode) override;
    std::expected<bool, std::string> remove(const std::filesystem::path& path) override;

  private:
    // An error text when this call must fail; throws when it must crash.
    std::optional<std::string> next(const std::filesystem::path& path);

    std::optional<std::pair<std::size_t, Action>> scripted_;
    std::optional<std::string> failing_name_;
    std::size_t calls_ = 0;
    ScopedFileOps scope_;
};

// Sets (or, given null, unsets) an environment variable, and puts it back at the end.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

  private:
    const char* name_;
    std::optional<std::string> previous_;
};

// The file's bytes, or none when it does not exist.
std::optional<std::string> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::string_view bytes);
mode_t file_mode(const std::filesystem::path& path);

}  // namespace mirn::account_store::testing
