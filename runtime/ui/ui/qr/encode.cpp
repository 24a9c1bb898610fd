/*
 * Turns a payload into a QR symbol with libqrencode. It maps the level, chooses the string or the
 * raw-data entry point by whether the payload holds a NUL byte, and copies the module grid into
 * 0/1 bytes. A failure's errno becomes a message.
 */
#include "ui/qr/encode.hpp"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace mirn::ui::qr {
namespace {

// Level::medium and any value outside the enum end up as M.
QRecLevel to_qrencode(Level level) {
    switch (level) {
        case Level::low:
            return QR_ECLEVEL_L;
        case Level::quartile:
            return QR_ECLEVEL_Q;
        case Level::high:
            return QR_ECLEVEL_H;
        case Level::medium:
            break;
    }
    return QR_ECLEVEL_M;
}

// The reasons the encoder documents for each errno value it sets.
std::string encoder_message(int error) {
    switch (error) {
        case ERANGE:
            return "input data is too large";
        case EINVAL:
            return "invalid input object";
        case ENOMEM:
            return "unable to allocate memory for input objects";
        default:
            return std::strerror(error);
    }
}

}  // namespace

std::expected<Symbol, std::string> encode(std::string_view payload, Level level) {
    struct Free {
        void operator()(QRcode* code) const { QRcode_free(code); }
    };
    // Cleared so that a failed call which sets no errno is reported below as EINVAL rather than
    // with an earlier value.
    errno = 0;
    std::unique_ptr<QRcode, Free> code;
    if (payload.find('\0') == std::string_view::npos) {
        const std::string text(payload);
        // Version 0 lets the encoder pick the smallest version; the final 1 keeps letters
        // case-sensitive instead of upper-casing them.
        code.reset(QRcode_encodeString(text.c_str(), 0, to_qrencode(level), QR_MODE_8, 1));
    } else {
        // Mode analysis stops at a NUL byte, so such payloads go in one byte segment.
        code.reset(QRcode_encodeData(static_cast<int>(payload.size()),
                                     reinterpret_cast<const unsigned char*>(payload.data()), 0,
                                     to_qrencode(level)));
    }
    if (!code) return std::unexpected(encoder_message(errno != 0 ? errno : EINVAL));
    Symbol symbol;
    symbol.width = code->width;
    // Width counts modules per side, so a version-1 symbol gives 21 × 21 = 441 entries.
    const std::size_t count = static_cast<std::size_t>(code->width) * code->width;
    symbol.modules.resize(count);
    // Each encoder byte carries flags in its upper bits; only bit 0 tells dark from light.
    for (std::size_t i = 0; i < count; ++i) symbol.modules[i] = code->data[i] & 1U;
    return symbol;
}

}  // namespace mirn::ui::qr
