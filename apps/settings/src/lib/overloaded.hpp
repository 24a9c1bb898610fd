#pragma once

namespace settings {

// A visitor made of lambdas, one per alternative.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace settings
