#pragma once

#include <string_view>

namespace mirn::toolkit {

// A source of search results that the root offers to the toolkit's search; implemented by the
// engine's search catalogue.
class SearchProvider {
  public:
    virtual ~SearchProvider() = default;

    virtual std::string_view provider_id() const = 0;
};

}  // namespace mirn::toolkit
