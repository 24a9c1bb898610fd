// The strict JSON reader: any bytes give a value or an error, and a value written back reads as
// the same value.

#include "fuzz_check.hpp"
#include "json/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mirn::json::Value;
    auto value = mirn::json::read_bytes<Value>(mirn::fuzz::as_text(data, size));
    if (!value) return 0;
    const std::string text = mirn::json::write(*value);
    auto again = mirn::json::read<Value>(text);
    mirn::fuzz::check(again.has_value(), "a written value reads back");
    // Floats that are not finite cannot come from a read, so equality holds exactly.
    mirn::fuzz::check(*again == *value, "a written value reads back unchanged");
    return 0;
}
