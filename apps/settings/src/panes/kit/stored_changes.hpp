#pragma once

// Whether another program (or this one) changed the settings document since a page last
// looked, so that an open page follows what is stored. The application watches the document;
// each look costs an atomic read. UI thread.

#include <cstdint>
#include <utility>

#include "settings_store/document_watch.hpp"

namespace settings::panes {

class StoredChanges {
  public:
    StoredChanges() : seen_(mirn::settings_store::document_generation()) {}

    // True once after each change of the document.
    bool changed() {
        const std::uint64_t now = mirn::settings_store::document_generation();
        return std::exchange(seen_, now) != now;
    }

  private:
    std::uint64_t seen_;
};

}  // namespace settings::panes
