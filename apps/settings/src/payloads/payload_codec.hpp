#pragma once

// The definitions behind actions/payload.hpp. Only the files that describe payload types include
// this, next to their descriptions, and instantiate PayloadCodec for their types.

#include <utility>

#include "json/json.hpp"
#include "payloads/payload.hpp"

namespace settings::actions {

template <Payload T>
std::string PayloadCodec<T>::write(const T& value) {
    return mirn::json::write(value);
}

template <Payload T>
std::expected<std::string, std::string> PayloadCodec<T>::write_finite(const T& value) {
    auto text = mirn::json::write_strict(value);
    if (!text) return std::unexpected(std::move(text.error().message));
    return std::move(*text);
}

template <Payload T>
std::expected<T, mirn::json::Error> PayloadCodec<T>::read(std::string_view input, bool check_utf8) {
    return mirn::json::read<T>(input, mirn::json::ReadOptions{.check_utf8 = check_utf8});
}

}  // namespace settings::actions
