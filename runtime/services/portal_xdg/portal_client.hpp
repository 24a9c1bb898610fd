#pragma once

// A client of the desktop portal on the session bus: it opens an address in the person's
// browser and shows the file chooser. Each request is made the way the portal asks: the
// request object's path is computed first and its "Response" subscribed before the call, so an
// answer that overtakes the call's reply is not lost. The wait is cut short when the caller's
// stop token is set, within 100 ms. Requests may come from several threads.

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sdbus {
class IConnection;
}

namespace mirn::portal_xdg {

// Why a request failed, for the person.
struct PortalError {
    std::string text;
    const std::string& display() const { return text; }
    bool operator==(const PortalError&) const = default;
};

// One chosen file: its address and, for a local file, its path.
struct ChosenFile {
    std::string uri;
    std::optional<std::string> path;
    bool operator==(const ChosenFile&) const = default;
};

class PortalClient {
  public:
    static constexpr std::chrono::milliseconds kStopCheck{100};

    // The session bus's client, shared by the process; its connection is opened on first use.
    static PortalClient& session();
    // A client of the bus at `address`, for tests.
    static std::unique_ptr<PortalClient> at_address(const std::string& address);

    ~PortalClient();
    PortalClient(const PortalClient&) = delete;
    PortalClient& operator=(const PortalClient&) = delete;

    // Asks the portal to open `uri`; success once the person's browser took it.
    std::expected<void, PortalError> open_uri(const std::string& uri, std::stop_token stop = {});
    // The file chooser titled `title`; the files chosen, none when the person cancelled.
    std::expected<std::vector<ChosenFile>, PortalError> open_file(const std::string& title,
                                                                  std::stop_token stop = {});

  private:
    explicit PortalClient(std::optional<std::string> address);
    std::expected<sdbus::IConnection*, PortalError> connection();

    std::optional<std::string> address_;
    std::mutex lock_;
    std::unique_ptr<sdbus::IConnection> connection_;
};

// The file chooser through the session's portal.
struct FileChooser {
    static std::expected<std::vector<ChosenFile>, PortalError> open(const std::string& title,
                                                                    std::stop_token stop = {});
};

// The local path of a "file://" address, its escapes decoded; none for any other address.
std::optional<std::string> local_path(std::string_view uri);

}  // namespace mirn::portal_xdg
