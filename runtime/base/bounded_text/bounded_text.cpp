#include "bounded_text/bounded_text.hpp"

namespace mirn::bounded_text {
namespace {

bool continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U; }

}  // namespace

std::string shortened(std::string_view text, std::size_t limit) {
    // Walks at most `limit` code points: the cost does not grow with the text.
    std::size_t points = 0;
    std::size_t keep = 0;  // the end of the first limit - 1 code points
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (continues(text[at])) continue;
        if (points + 1 == limit) keep = at;
        if (++points > limit) {
            if (limit == 0) return {};
            std::string out(text.substr(0, keep));
            out += kEllipsis;
            return out;
        }
    }
    return std::string(text);
}

}  // namespace mirn::bounded_text
