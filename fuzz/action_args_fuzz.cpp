// The action-argument reader: arguments that read write back as text that reads to the same
// arguments.

#include "actions/action_args.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mirn::actions::ActionArgs;
    auto args = ActionArgs::from_json(mirn::fuzz::as_text(data, size));
    if (!args) return 0;
    auto again = ActionArgs::from_json(args->to_json());
    mirn::fuzz::check(again.has_value(), "written arguments read back");
    mirn::fuzz::check(again->to_json() == args->to_json(), "written arguments are stable");
    return 0;
}
