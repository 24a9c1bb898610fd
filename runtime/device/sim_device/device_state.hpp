#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

// The simulated device: one JSON state document that every simulated backend reads and changes.
//
// The document lives at state_path(). It is seeded with a realistic device on first use (under the
// lock shared with other processes, so a document another one made meanwhile is kept), written
// atomically with mode 0600 after every change, and reloaded whenever the file changed on disk,
// so a test or a second process sees the changes. A document that exists but cannot be read or
// parsed is never overwritten: every call fails instead. A failure's text is for a person
// ("the device state is damaged and was left unchanged"); the file's path and the JSON kit's
// or the system's own words go to the log with it.
// A document nested deeper than kMaxDepth, or naming a member twice, counts as unreadable. All
// calls are serialised by one process-wide mutex; callbacks must not call back into here. No call
// waits longer than kLockPatience for that mutex and the lock shared with other processes together;
// then it fails. Include this header from implementation files only: it brings in the JSON kit's
// declarations.
namespace mirn::sim_device {

using Json = nlohmann::ordered_json;

struct Error {
    std::string message;
};

inline constexpr std::size_t kMaxDepth = 128;
inline constexpr std::chrono::milliseconds kLockPatience{3000};

// The failure a person reads as `plain`; `detail` (the file's path, a library's words) goes to the
// log, once while the same detail repeats, so that a page polling a broken document does not
// fill the log. For the backends over this document too.
Error report_failure(std::string_view plain, std::string detail);

// Runs `reader` on the current document.
std::expected<void, Error> read(const std::function<void(const Json&)>& reader,
                                std::chrono::milliseconds patience = kLockPatience);

// Runs `writer` on a copy of the current document. When it answers true the copy becomes the
// document and is saved; when it answers false nothing changes. A save that fails leaves the
// previous document in force.
std::expected<void, Error> update(const std::function<bool(Json&)>& writer,
                                  std::chrono::milliseconds patience = kLockPatience);

}  // namespace mirn::sim_device
