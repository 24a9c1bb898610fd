#pragma once

#include <chrono>

#include "collab/document.hpp"
#include "collab/object_id.hpp"

namespace mirn::toolkit {

// What the window loop hands to every `sync`, once per turn before layout.
class SyncContext {
  public:
    virtual ~SyncContext() = default;

    virtual std::chrono::steady_clock::time_point now() const = 0;
    // The application's control document: setting actions land here, panes keep the state of
    // their controls here, and the resource tree reads current values from it.
    virtual mirn::collab::Document& document() const = 0;
    // The object of the document that the widget's entries live in; the root map by default.
    virtual mirn::collab::ObjId object() const { return mirn::collab::ObjId::root(); }
};

}  // namespace mirn::toolkit
