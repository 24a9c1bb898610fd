#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "secret/secret_string.hpp"

namespace mirn::secret {

// A secret shared between the places that fill it and read it, such as a text field and the worker
// that hands the text on. Copies share one store; every access holds its lock. Copying a buffer
// never copies the secret, and moving one copies the handle (a buffer is never left without a
// store).
//
// If the lock cannot be taken (std::mutex::lock reports std::system_error), reads see an empty
// secret and changes are dropped, so a failure never exposes or half-applies a secret.
// The lock is not recursive: do not touch the same buffer from inside edit().
class SecretBuffer {
  public:
    SecretBuffer();
    SecretBuffer(const SecretBuffer&) = default;
    SecretBuffer& operator=(const SecretBuffer&) = default;
    ~SecretBuffer() = default;

    void set(std::string_view text);
    void set(SecretString text);
    // A copy of the current secret.
    SecretString get() const;
    bool is_empty() const;
    std::size_t size() const;
    // Zero-fills the secret, then empties it.
    void clear();

    // Runs `f(SecretString&)` under the lock, on a working copy that replaces the secret only when
    // `f` returns normally; if `f` throws, the secret is unchanged and the exception propagates.
    template <class F>
    void edit(F&& f) {
        std::unique_lock lock = lock_store();
        if (!lock.owns_lock()) return;
        SecretString draft = store_->value;
        std::invoke(std::forward<F>(f), draft);
        store_->value = std::move(draft);
    }

    // Whether both handles share one store.
    bool shares_with(const SecretBuffer& other) const noexcept { return store_ == other.store_; }

  private:
    struct Store {
        mutable std::mutex mutex;
        SecretString value;
    };

    // Returns a lock that does not own the mutex when locking failed.
    std::unique_lock<std::mutex> lock_store() const noexcept;

    std::shared_ptr<Store> store_;
};

}  // namespace mirn::secret
