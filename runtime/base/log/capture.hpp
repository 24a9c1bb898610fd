#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/field.hpp"

namespace mirn::log {

struct CapturedEvent {
    std::string target;
    std::string message;
    std::vector<Field> fields;  // redacted fields keep their name only
    std::string line;           // the structured text as written, after the time and level

    // The value of the first field with this name; a redacted field gives "<redacted>".
    std::optional<std::string> field(std::string_view name) const;
};

// For tests: while alive, records every event from every thread, in order, so a test can check
// that a warning was logged and that no secret reached any event. Captures may nest; each sees
// the events of its own lifetime. Events still go to stderr.
class CaptureForTesting {
  public:
    CaptureForTesting();
    ~CaptureForTesting();
    CaptureForTesting(const CaptureForTesting&) = delete;
    CaptureForTesting& operator=(const CaptureForTesting&) = delete;

    std::vector<CapturedEvent> events() const;
    // How many events carry exactly this message.
    std::size_t count(std::string_view message) const;
    // Whether `text` occurs anywhere in any event: message, field names, values or the line.
    bool mentions(std::string_view text) const;
    void clear();

    // Called by warn(); not for direct use.
    static void deliver(const CapturedEvent& event) noexcept;

  private:
    mutable std::mutex mutex_;
    std::vector<CapturedEvent> events_;
};

}  // namespace mirn::log
