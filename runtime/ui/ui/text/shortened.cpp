/*
 * Forwards to bounded_text's shortened with the same text, limit and result.
 */
#include "ui/text/shortened.hpp"

#include "bounded_text/bounded_text.hpp"

namespace mirn::ui::text {

std::string shortened(std::string_view text, std::size_t limit) {
    return bounded_text::shortened(text, limit);
}

}  // namespace mirn::ui::text
