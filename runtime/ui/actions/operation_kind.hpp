#pragma once

#include <cstdint>

namespace mirn::actions {

// How an operation is invoked. Every ActionSpec and every invocation carries one.
// The byte may hold values above 2 when it comes from outside; callers decide what those mean.
enum class OperationKind : std::uint8_t {
    Configuration = 0,
    Effect = 1,
    Navigation = 2,
};

}  // namespace mirn::actions
