// Every operation payload reader, and those of SettingsAction and SettingValue. The first byte
// picks the payload type; the rest is the payload. A payload that reads writes back as text that
// reads again.

#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "payloads/payload.hpp"

namespace {

using namespace settings::actions;

template <Payload T>
void read_payload(std::string_view bytes) {
    auto value = parse_operation<T>(bytes);
    if (!value) return;
    auto text = operation_json_finite(*value);
    if (!text) return;  // a float beyond the finite range cannot be written exactly
    mirn::fuzz::check(parse_operation<T>(*text).has_value(), "a written payload reads back");
    mirn::fuzz::check(operation_json(*parse_operation<T>(*text)) == *text,
                      "a written payload is stable");
}

using Reader = void (*)(std::string_view);

constexpr Reader kReaders[] = {
    &read_payload<UpdateOperation>,     &read_payload<KeyboardSourceOperation>,
    &read_payload<InputOperation>,      &read_payload<TimeDateOperation>,
    &read_payload<PowerOperation>,      &read_payload<AccountOperation>,
    &read_payload<NetworkOperation>,    &read_payload<BluetoothOperation>,
    &read_payload<StorageOperation>,    &read_payload<AudioOperation>,
    &read_payload<DisplayOperation>,    &read_payload<PrinterOperation>,
    &read_payload<UserOperation>,       &read_payload<AgentModelOperation>,
    &read_payload<DeviceMeshOperation>, &read_payload<AgentProviderOperation>,
    &read_payload<SettingsAction>,      &read_payload<SettingValue>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Reader reader = kReaders[data[0] % std::size(kReaders)];
    reader(mirn::fuzz::as_text(data + 1, size - 1));
    return 0;
}
