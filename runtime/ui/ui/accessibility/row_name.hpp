#pragma once

#include <string_view>

namespace mirn::ui::accessibility {

// A control that sits in a labelled row (a device's "Connect" button) gives the row's name
// beside mirn::toolkit::Widget; where several controls of a page share a name, the tree
// describes each by its row.
class InRow {
  public:
    virtual ~InRow() = default;

    // Empty when the control sits in no labelled row.
    virtual std::string_view row_name() const = 0;

  protected:
    InRow() = default;
    InRow(const InRow&) = default;
    InRow& operator=(const InRow&) = default;
};

}  // namespace mirn::ui::accessibility
