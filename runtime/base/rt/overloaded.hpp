#pragma once

namespace mirn::rt {

// A visitor made of lambdas, one per alternative: std::visit(Overloaded{[](const A&) {...},
// [](const B&) {...}}, value).
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace mirn::rt
