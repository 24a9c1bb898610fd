/*
 * Each SecretBuffer member takes the store's mutex through lock_store, which turns a locking
 * failure into an unowned lock. Each caller checks owns_lock() and then either works on the shared
 * value or falls back to an empty result or no change.
 */
#include "secret/secret_buffer.hpp"

#include <system_error>

namespace mirn::secret {

SecretBuffer::SecretBuffer() : store_(std::make_shared<Store>()) {}

std::unique_lock<std::mutex> SecretBuffer::lock_store() const noexcept {
    std::unique_lock lock(store_->mutex, std::defer_lock);
    // std::mutex::lock may throw std::system_error; catching it here keeps lock_store noexcept.
    try {
        lock.lock();
    } catch (const std::system_error&) {
        // Left unowned: the callers treat that as an empty, unchangeable secret.
    }
    return lock;
}

void SecretBuffer::set(std::string_view text) {
    std::unique_lock lock = lock_store();
    if (lock.owns_lock()) store_->value.assign(text);
}

void SecretBuffer::set(SecretString text) {
    std::unique_lock lock = lock_store();
    if (lock.owns_lock()) store_->value = std::move(text);
}

SecretString SecretBuffer::get() const {
    std::unique_lock lock = lock_store();
    if (!lock.owns_lock()) return {};
    // The copy gets its own block, so the caller's secret outlives the lock.
    return store_->value;
}

bool SecretBuffer::is_empty() const {
    std::unique_lock lock = lock_store();
    return !lock.owns_lock() || store_->value.empty();
}

std::size_t SecretBuffer::size() const {
    std::unique_lock lock = lock_store();
    return lock.owns_lock() ? store_->value.size() : 0;
}

void SecretBuffer::clear() {
    std::unique_lock lock = lock_store();
    if (lock.owns_lock()) store_->value.clear();
}

}  // namespace mirn::secret
