/*
 * Adapts the string-view card builders to the toolkit's card surface factory, copying the title
 * into an owned string and moving header and body ownership through unchanged.
 */
#include "toolkit-bindings/builders/card.hpp"

#include <string>

#include "mirn_ui/widget/card.hpp"

namespace toolkit::builders {

std::unique_ptr<Widget> card_surface(std::string_view title, std::unique_ptr<Widget> body) {
    // A null header gives a card with only the title and body.
    return mirn::ui::widget::card::surface(std::string(title), nullptr, std::move(body));
}

std::unique_ptr<Widget> card_surface_with_header(std::string_view title,
                                                 std::unique_ptr<Widget> header,
                                                 std::unique_ptr<Widget> body) {
    return mirn::ui::widget::card::surface(std::string(title), std::move(header), std::move(body));
}

}  // namespace toolkit::builders
