#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "toolkit/local_state.hpp"
#include "ui/controls/document_key.hpp"

namespace mirn::ui::controls {

// Where a control's value lives besides the control itself: nowhere (a local control), an
// entry of its pane's control document, or a published-value cell. The control shows what the
// source holds at each sync and writes the person's changes into it.
template <class T>
class ValueSource {
  public:
    ValueSource() = default;
    explicit ValueSource(DocumentKey key) : source_(std::move(key)) {}
    explicit ValueSource(mirn::toolkit::LocalState<T> cell) : source_(std::move(cell)) {}

    bool is_local() const { return std::holds_alternative<std::monostate>(source_); }
    const DocumentKey* key() const { return std::get_if<DocumentKey>(&source_); }

    // The source's value when it changed since this source last read or wrote it; none when it
    // holds nothing of type T or nothing new.
    std::optional<T> take_change() {
        if (const auto* cell = std::get_if<mirn::toolkit::LocalState<T>>(&source_)) {
            const std::uint64_t version = cell->version();
            if (seen_version_ && *seen_version_ == version) return std::nullopt;
            seen_version_ = version;
            return cell->get();
        }
        if (const auto* key = std::get_if<DocumentKey>(&source_)) {
            std::optional<T> value = read(*key);
            if (value == seen_value_) return std::nullopt;
            seen_value_ = value;
            return value;
        }
        return std::nullopt;
    }

    void write(const T& value) {
        if (const auto* cell = std::get_if<mirn::toolkit::LocalState<T>>(&source_)) {
            if (auto version = cell->publish(value)) seen_version_ = *version;
        } else if (const auto* key = std::get_if<DocumentKey>(&source_)) {
            if (write_to(*key, value)) seen_value_ = value;
        }
    }

  private:
    static std::optional<T> read(const DocumentKey& key) {
        if constexpr (std::is_same_v<T, bool>) return key.read_bool();
        if constexpr (std::is_same_v<T, double>) return key.read_number();
        if constexpr (std::is_same_v<T, std::string>) return key.read_text();
    }
    static bool write_to(const DocumentKey& key, const T& value) {
        if constexpr (std::is_same_v<T, bool>) return key.write_bool(value);
        if constexpr (std::is_same_v<T, double>) return key.write_number(value);
        if constexpr (std::is_same_v<T, std::string>) return key.write_text(value);
    }

    std::variant<std::monostate, DocumentKey, mirn::toolkit::LocalState<T>> source_;
    std::optional<std::uint64_t> seen_version_;
    std::optional<T> seen_value_;
};

}  // namespace mirn::ui::controls
