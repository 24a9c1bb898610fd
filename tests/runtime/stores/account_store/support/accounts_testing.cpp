/*
 * Test helpers for the account stores: a temporary folder, in-memory key providers, file
 * operations that can be made to fail or crash, a scoped environment variable, and raw file
 * helpers. MemoryKeyProvider keeps no key of its own. It reads and writes a KeyShelf held by
 * shared pointer, so every provider built on the same shelf sees the same key. MemoryKeys makes
 * two shelves and hands a ScopedKeyProviderFactory a factory that gives each vault a Secret
 * Service provider followed by a local key file provider over those shelves. ScriptedFileOps
 * passes itself to its ScopedFileOps member, and sends each write and removal through next(),
 * which numbers the call and decides whether it fails, throws or reaches the disk.
 */
#include "accounts_testing.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mirn::account_store::testing {

TempDir::TempDir() {
    // mkdtemp overwrites the trailing six X characters in place, so it needs a writable buffer;
    // std::string::data() gives one.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mirn-accounts-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a folder already gone or only
    // partly removable is left without a word.
    std::filesystem::remove_all(path_, ignored);
}

std::expected<std::optional<mirn::secret::SecretString>, std::string>
MemoryKeyProvider::load_key() {
    // An unavailable shelf answers with an error, not with "no key", so callers can tell a missing
    // store from an empty one.
    if (!shelf_->available) return std::unexpected(std::string("key store not available"));
    return shelf_->key;
}

std::expected<mirn::secret::SecretString, std::string> MemoryKeyProvider::store_new_key(
    const mirn::secret::SecretString& key) {
    if (!shelf_->available) return std::unexpected(std::string("key store not available"));
    // The refusal is checked before the existing key, so a refusing shelf errors even when it
    // already holds a key.
    if (shelf_->refusal) return std::unexpected(*shelf_->refusal);
    // The first key wins, and only a kept key is counted. Example: storing A and then B returns A
    // both times and leaves stores at 1.
    if (!shelf_->key) {
        shelf_->key = key;
        ++shelf_->stores;
    }
    return *shelf_->key;
}

namespace {

KeyProviderFactory memory_factory(std::shared_ptr<KeyShelf> secret_service,
                                  std::shared_ptr<KeyShelf> local) {
    // The vault path is ignored, so every vault opened gets providers over the same two shelves,
    // Secret Service first.
    return [secret_service, local](const std::filesystem::path&) {
        KeyProviders providers;
        providers.push_back(
            std::make_unique<MemoryKeyProvider>(KeySource::secret_service, secret_service));
        providers.push_back(std::make_unique<MemoryKeyProvider>(KeySource::local_key_file, local));
        return providers;
    };
}

std::shared_ptr<KeyShelf> shelf(bool available) {
    auto made = std::make_shared<KeyShelf>();
    made->available = available;
    return made;
}

}  // namespace

// The members are initialized in declaration order, so secret_service and local exist before
// scope_ captures them. These shelves replace the header's default ones.
MemoryKeys::MemoryKeys(bool secret_service_available)
    : secret_service(shelf(secret_service_available)),
      local(shelf(true)),
      scope_(memory_factory(secret_service, local)) {}

ScriptedFileOps::ScriptedFileOps() : scope_(*this) {}

std::optional<std::string> ScriptedFileOps::next(const std::filesystem::path& path) {
    // The index is taken before any check, so failed and crashed calls still count. Example:
    // act_on_call(2, fail) with write, remove, write fails the second write.
    const std::size_t index = calls_++;
    // The file-name failure is checked first, so a call that matches both rules reports its file
    // name.
    if (failing_name_ && path.filename() == *failing_name_) {
        return "injected failure writing " + path.filename().string();
    }
    if (scripted_ && scripted_->first == index) {
        // Throwing happens before the disk is touched, so the crashing call itself writes or
        // removes nothing.
        if (scripted_->second == Action::crash) throw SimulatedCrash{};
        return "injected failure at step " + std::to_string(index);
    }
    return std::nullopt;
}

std::expected<void, std::string> ScriptedFileOps::write(const std::filesystem::path& path,
                                                        std::string_view bytes, mode_t mode) {
    if (auto failure = next(path)) return std::unexpected(*failure);
    return disk_file_ops().write(path, bytes, mode);
}

std::expected<bool, std::string> ScriptedFileOps::remove(const std::filesystem::path& path) {
    if (auto failure = next(path)) return std::unexpected(*failure);
    return disk_file_ops().remove(path);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, because the string getenv returned may not survive
    // the change.
    if (const char* previous = std::getenv(name)) previous_ = previous;
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    // A variable that was unset before the constructor is unset again, even when the test set it.
    if (previous_) {
        ::setenv(name_, previous_->c_str(), 1);
    } else {
        ::unsetenv(name_);
    }
}

std::optional<std::string> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file and an unopenable one both give nullopt.
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    // create_directories without an error_code throws on failure. A failed write is not reported.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

mode_t file_mode(const std::filesystem::path& path) {
    struct stat info {};
    // A failed stat gives 0, the same as a file with no permission bits.
    if (::stat(path.c_str(), &info) != 0) return 0;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    // Example: a regular file with mode 0100600 gives 0600.
    return info.st_mode & 07777;
}

}  // namespace mirn::account_store::testing
