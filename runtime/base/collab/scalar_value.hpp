#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mirn::collab {

using Bytes = std::vector<std::uint8_t>;

// A counter that peers add to rather than overwrite.
struct Counter {
    std::int64_t value = 0;
    friend bool operator==(const Counter&, const Counter&) = default;
};

// Milliseconds since the Unix epoch.
struct Timestamp {
    std::int64_t millis = 0;
    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

struct Null {
    friend bool operator==(const Null&, const Null&) = default;
};

// A value written by a newer peer that this store keeps without understanding.
struct Unknown {
    std::uint8_t type_code = 0;
    Bytes bytes;
    friend bool operator==(const Unknown&, const Unknown&) = default;
};

// The scalar kinds an entry can hold, in the order of `ScalarValue`'s alternatives.
enum class ScalarKind : std::uint8_t {
    Bytes,
    Str,
    Int,
    Uint,
    F64,
    Counter,
    Timestamp,
    Boolean,
    Null,
    Unknown,
};

using ScalarValue = std::variant<Bytes, std::string, std::int64_t, std::uint64_t, double, Counter,
                                 Timestamp, bool, Null, Unknown>;

ScalarKind kind_of(const ScalarValue& value);

// Lower-case name of a kind for messages: "bytes", "string", "int", ...
std::string_view kind_name(ScalarKind kind);

}  // namespace mirn::collab
