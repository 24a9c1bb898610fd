#pragma once

#include <memory>
#include <string_view>

#include "toolkit-bindings/widget.hpp"

// The card builders the pages' shared view builders call.
namespace toolkit::builders {

// The toolkit's card surface with the title (copied), no header and the body.
std::unique_ptr<Widget> card_surface(std::string_view title, std::unique_ptr<Widget> body);
// The toolkit's card surface with the title (copied), the header beside it and the body.
std::unique_ptr<Widget> card_surface_with_header(std::string_view title,
                                                 std::unique_ptr<Widget> header,
                                                 std::unique_ptr<Widget> body);

}  // namespace toolkit::builders
