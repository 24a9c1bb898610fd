/*
 * Runs apply steps in-process, ignoring the envelope, and renders actor bytes as lower-case hex.
 */
#include "actions/executor.hpp"

namespace mirn::actions {

std::expected<void, ActionError> LocalTransport::carry(const DispatchEnvelope&,
                                                       const ApplyStep& apply) {
    return apply();
}

namespace executor {

std::string actor_hex(std::span<const std::uint8_t> actor) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(actor.size() * 2);
    for (std::uint8_t byte : actor) {
        // High nibble first, two digits per byte: byte 0x0F gives "0f"; an empty actor gives an
        // empty string.
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    return out;
}

}  // namespace executor
}  // namespace mirn::actions
