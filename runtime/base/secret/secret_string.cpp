/*
 * Keeps the text in one heap block of capacity_ + 1 bytes from detail::allocate_block, always
 * NUL-terminated, and gives it back only through detail::release_block, which wipes it first.
 * grow_to is the only method that moves to a larger block: it copies size_ bytes over and releases
 * the old one. release drops the block and resets the string to empty. The editing methods shift
 * bytes inside the block and wipe what they vacate.
 */
#include "secret/secret_string.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "secret/memory.hpp"

namespace mirn::secret {
namespace {

constexpr std::size_t kMinCapacity = 15;  // with the terminator, a 16-byte block

}  // namespace

SecretString::SecretString(std::string_view text) { assign(text); }

// Through assign, so the copy gets a block of its own sized by grow_to.
SecretString::SecretString(const SecretString& other) { assign(other.view()); }

SecretString::SecretString(SecretString&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) assign(other.view());
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        // The current block is wiped and freed before the other's block is taken over.
        release();
        block_ = std::exchange(other.block_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

SecretString::~SecretString() { release(); }

void SecretString::clear() noexcept {
    // On a string that never allocated, block_ is null and size_ is 0, and wipe skips a zero
    // count.
    detail::wipe(block_, size_);
    size_ = 0;
}

void SecretString::reserve(std::size_t capacity) { grow_to(capacity); }

void SecretString::assign(std::string_view text) {
    if (text.empty()) {
        clear();
        return;
    }
    if (text.size() > capacity_) {
        // A fresh block, so the old one is wiped whole instead of being copied first.
        SecretString fresh;
        fresh.grow_to(text.size());
        // The larger empty block comes here; the old block goes to `fresh`, whose destructor wipes
        // and frees it at the end of this scope.
        swap(fresh);
    }
    // memmove: `text` may point into this string.
    std::memmove(block_, text.data(), text.size());
    // Wipes the leftover tail: assigning "abc" over "hello" wipes the 2 bytes at offsets 3 and 4.
    if (size_ > text.size()) detail::wipe(block_ + text.size(), size_ - text.size());
    size_ = text.size();
    block_[size_] = '\0';
}

void SecretString::append(std::string_view text) { insert(size_, text); }

void SecretString::push_back(char c) { append(std::string_view(&c, 1)); }

void SecretString::pop_back() noexcept {
    if (size_ == 0) return;
    --size_;
    // The removed byte becomes the new terminator, so it is overwritten without a separate wipe.
    block_[size_] = '\0';
}

void SecretString::erase(std::size_t pos, std::size_t count) noexcept {
    if (pos >= size_) return;
    // Clamped to the bytes that exist: size 5, pos 3, count 10 gives count 2.
    count = std::min(count, size_ - pos);
    std::memmove(block_ + pos, block_ + pos + count, size_ - pos - count);
    // After the shift the last `count` bytes repeat what moved: erase(1, 2) on "abcde" leaves
    // "ade" and wipes the old "de" at offsets 3 and 4.
    detail::wipe(block_ + size_ - count, count);
    size_ -= count;
    block_[size_] = '\0';
}

void SecretString::insert(std::size_t pos, std::string_view text) {
    if (text.empty()) return;
    pos = std::min(pos, size_);
    // Text taken from this very string could move or be freed below; copy it out first.
    const std::less<const char*> before;
    // std::less gives a total order on pointers even across separate blocks, where the raw <
    // operator is unspecified; the whole block, capacity included, is checked.
    if (block_ != nullptr && !before(text.data(), block_) &&
        before(text.data(), block_ + capacity_)) {
        // The scratch copy lives in its own block and is wiped when it goes out of scope.
        const SecretString scratch(text);
        insert(pos, scratch.view());
        return;
    }
    grow_to(size_ + text.size());
    // Moves the tail right to open a gap of text.size() bytes at pos.
    std::memmove(block_ + pos + text.size(), block_ + pos, size_ - pos);
    std::memcpy(block_ + pos, text.data(), text.size());
    size_ += text.size();
    block_[size_] = '\0';
}

void SecretString::swap(SecretString& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}

bool operator==(const SecretString& a, const SecretString& b) noexcept {
    // A size mismatch returns at once, so only the comparison of equal-sized contents is constant
    // time.
    return a.size_ == b.size_ && detail::equal_constant_time(a.data(), b.data(), a.size_);
}

void SecretString::grow_to(std::size_t needed) {
    if (needed <= capacity_) return;
    // At least double: capacity 15 with needed 20 gives 30, a 31-byte block.
    const std::size_t capacity = std::max({needed, capacity_ * 2, kMinCapacity});
    // Allocated before anything changes, so a throwing allocation leaves the string as it was.
    char* block = detail::allocate_block(capacity + 1);
    if (size_ > 0) std::memcpy(block, block_, size_);
    block[size_] = '\0';
    // release_block accepts null, which covers the first growth of an empty string.
    detail::release_block(block_, capacity_ + 1);
    block_ = block;
    capacity_ = capacity;
}

void SecretString::release() noexcept {
    if (block_ != nullptr) detail::release_block(block_, capacity_ + 1);
    block_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace mirn::secret
