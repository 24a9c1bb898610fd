#pragma once

#include <chrono>

namespace toolkit {

// What the window loop hands to every `sync`, once per turn before layout.
class SyncContext {
  public:
    virtual ~SyncContext() = default;

    virtual std::chrono::steady_clock::time_point now() const = 0;
};

}  // namespace toolkit
