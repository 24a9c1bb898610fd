#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

// The simulated device: one JSON state document that every simulated backend reads and changes.
//
// The document lives at state_path(). It is seeded with a realistic device on first use, written
// atomically with mode 0600 after every change, and reloaded whenever the file changed on disk,
// so a test or a second process sees the changes. A document that exists but cannot be read or
// parsed is never overwritten: every call fails with a text that names the file instead.
// All calls are serialised by one process-wide mutex; callbacks must not call back into here.
// Include this header from implementation files only: it brings in the JSON kit's declarations.
namespace sim_device {

using Json = nlohmann::ordered_json;

struct Error {
    std::string message;
};

// Runs `reader` on the current document.
std::expected<void, Error> read(const std::function<void(const Json&)>& reader);

// Runs `writer` on a copy of the current document. When it answers true the copy becomes the
// document and is saved; when it answers false nothing changes. A save that fails leaves the
// previous document in force.
std::expected<void, Error> update(const std::function<bool(Json&)>& writer);

}  // namespace sim_device
