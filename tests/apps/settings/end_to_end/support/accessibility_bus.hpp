#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/running_app.hpp"

namespace settings::testing {

// A desktop's accessibility bus of the test's own: a bus daemon with a configuration that
// lists only the test's service folder, where the accessibility registry is started on demand.
// Stopped, with the registry, when dropped. `address()` is empty when it could not start.
class AccessibilityBus {
  public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    const std::string& address() const { return address_; }
    // The environment entries that turn the program's bridge on and point it at this bus.
    std::vector<std::string> program_env() const;

  private:
    std::filesystem::path dir_;
    std::unique_ptr<Child> daemon_;
    std::string address_;
};

}  // namespace settings::testing
