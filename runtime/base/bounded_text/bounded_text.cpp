#include "bounded_text/bounded_text.hpp"

namespace mirn::bounded_text {
namespace {

bool continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U; }
bool line_break(char byte) { return byte == '\n' || byte == '\r'; }
bool blank(char byte) { return byte == ' ' || byte == '\t' || line_break(byte); }

constexpr std::string_view kTraceback = "Traceback (most recent call last):";

}  // namespace

std::string one_line(std::string_view text) {
    if (text.find_first_of("\r\n") == std::string_view::npos) return std::string(text);
    if (text.find(kTraceback) != std::string_view::npos) {
        std::size_t end = text.size();
        while (end > 0 && blank(text[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && !line_break(text[start - 1])) --start;
        while (start < end && blank(text[start])) ++start;
        if (start < end) return std::string(text.substr(start, end - start));
    }
    std::string joined;
    joined.reserve(text.size());
    bool pending_space = false;
    for (const char byte : text) {
        if (line_break(byte)) {
            // The spaces around a break are the break's: one space stands for them all.
            while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t')) {
                joined.pop_back();
            }
            pending_space = !joined.empty();
            continue;
        }
        if (pending_space) {
            if (byte == ' ' || byte == '\t') continue;
            joined += ' ';
            pending_space = false;
        }
        joined += byte;
    }
    return joined;
}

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
