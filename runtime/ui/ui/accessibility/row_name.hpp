#pragma once

#include <string_view>

namespace mirn::ui::accessibility {

// A control that sits in a labelled row (a device's "Connect" button) gives the row's name
// beside mirn::toolkit::Widget; where several controls of a page share a name, the tree
// describes each by its row. A control made for one item of a list (an application's volume, a
// network's button) names that item as well: the tree always describes it by the item.
class InRow {
  public:
    virtual ~InRow() = default;

    // Empty when the control sits in no labelled row.
    virtual std::string_view row_name() const = 0;
    // What the control belongs to; empty when it belongs to the page as a whole.
    virtual std::string_view owner_name() const { return {}; }

  protected:
    InRow() = default;
    InRow(const InRow&) = default;
    InRow& operator=(const InRow&) = default;
};

}  // namespace mirn::ui::accessibility
