#pragma once

#include "toolkit/geometry.hpp"

namespace mirn::toolkit {

// A read view of a scrolling widget: where it is scrolled to and what it shows.
class ScrollView {
  public:
    virtual ~ScrollView() = default;

    virtual Point offset() const = 0;
    virtual Size content_size() const = 0;
    virtual Rect viewport() const = 0;
};

}  // namespace mirn::toolkit
