#pragma once

#include <cstddef>
#include <string_view>

namespace mirn::secret {

// Text that must not outlive its use: passwords, PINs, API keys, credentials.
//
// The bytes always live in one heap block owned by the string (no small-string storage), so every
// copy of a secret is known and wiped. A block is zero-filled before it is given back to the
// allocator: on destruction, on growth, and when a move assignment replaces it. clear(), erase()
// and pop_back() zero the vacated bytes in place. A moved-from string hands its block over and is
// left empty. The contents are always followed by a NUL byte, for C interfaces.
//
// There is deliberately no conversion to std::string and no stream output.
class SecretString {
  public:
    SecretString() noexcept = default;
    explicit SecretString(std::string_view text);
    SecretString(const SecretString& other);
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(const SecretString& other);
    SecretString& operator=(SecretString&& other) noexcept;
    ~SecretString();

    std::string_view view() const noexcept { return {data(), size_}; }
    // Never null; an empty string gives "".
    const char* data() const noexcept { return block_ != nullptr ? block_ : ""; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }

    // Zero-fills the contents and keeps the block for reuse.
    void clear() noexcept;
    // Makes room for `capacity` bytes up front, so that later appends do not copy the secret.
    void reserve(std::size_t capacity);
    void assign(std::string_view text);
    void append(std::string_view text);
    void push_back(char c);
    // No effect on an empty string.
    void pop_back() noexcept;
    // Positions past the end are clamped, as a text cursor would be: erase() from there removes
    // nothing and insert() there appends.
    void erase(std::size_t pos, std::size_t count) noexcept;
    void insert(std::size_t pos, std::string_view text);

    void swap(SecretString& other) noexcept;

    // Constant time in the contents when the sizes match.
    friend bool operator==(const SecretString& a, const SecretString& b) noexcept;

  private:
    // Ensures room for `needed` bytes plus the terminator, moving to a larger block if needed.
    void grow_to(std::size_t needed);
    void release() noexcept;

    char* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // usable bytes; the block holds one more for the terminator
};

inline void swap(SecretString& a, SecretString& b) noexcept { a.swap(b); }

}  // namespace mirn::secret
