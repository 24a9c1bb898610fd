#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirn::actions {

// Identifies one invocation of a resource operation from start to its last poll.
struct InvocationId {
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator==(const InvocationId&, const InvocationId&) = default;
};

// One named output of a finished operation; the value is JSON text.
struct OutputEntry {
    std::string name;
    std::string json;

    friend bool operator==(const OutputEntry&, const OutputEntry&) = default;
};

// What a finished operation produced. The routing defaults only ever make the empty record.
struct ResultRecord {
    std::vector<OutputEntry> outputs;
    std::optional<std::string> value;

    friend bool operator==(const ResultRecord&, const ResultRecord&) = default;
};

}  // namespace mirn::actions
