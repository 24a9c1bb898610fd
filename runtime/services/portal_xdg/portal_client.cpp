#include "portal_xdg/portal_client.hpp"

#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>

#include "bounded_text/bounded_text.hpp"

namespace mirn::portal_xdg {
namespace {

constexpr const char* kDestination = "org.freedesktop.portal.Desktop";
constexpr const char* kObject = "/org/freedesktop/portal/desktop";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// These are the codes the Request interface answers with; any code other than these two is
// reported as a general failure.
constexpr std::uint32_t kSucceeded = 0;
constexpr std::uint32_t kCancelled = 1;

using Options = std::map<std::string, sdbus::Variant>;

std::string fresh_token() {
    // The process id together with a per-process counter keeps tokens distinct across calls and
    // across processes, for example "mirn1234_1" and then "mirn1234_2". The counter is atomic
    // because requests may come from several threads.
    static std::atomic<std::uint64_t> counter{0};
    return "mirn" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// "/org/freedesktop/portal/desktop/request/<sender>/<token>", the sender without its ":" and
// with "_" for ".".
std::string request_path(std::string sender, const std::string& token) {
    // For example, sender ":1.42" with token "mirn1234_1" gives ".../request/1_42/mirn1234_1".
    if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return std::string(kObject) + "/request/" + sender + "/" + token;
}

// The signal handler fills this in on the event loop thread and the waiting caller reads it, both
// under lock; a set code means the answer has arrived.
struct Response {
    std::mutex lock;
    std::condition_variable arrived;
    std::optional<std::uint32_t> code;
    Options results;
};

constexpr const char* kCancelledText = "the request was cancelled";
constexpr const char* kNoPortal = "no desktop portal is running in this session";

// What a failed call says to a person: a portal that is not there in those words, the bus's
// own words for it ("... was not provided by any .service files") being no sentence of theirs;
// any other failure as one line of the portal's message.
std::string failure_text(const sdbus::Error& error) {
    const std::string& name = error.getName();
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
        return kNoPortal;
    }
    // An error with an empty message falls back to its D-Bus error name.
    return mirn::bounded_text::quoted_message(error.getMessage().empty() ? name
                                                                          : error.getMessage());
}

// Calls `method` of the portal with no parent window, `argument` and a fresh token, having
// subscribed to its request's "Response" first; then waits for the answer or the stop.
std::expected<Options, PortalError> request(sdbus::IConnection& bus, const char* interface,
                                            const char* method, const std::string& argument,
                                            std::stop_token stop) {
    try {
        const std::string token = fresh_token();
        // Shared with the handler, so the state stays alive for as long as the handler holds its
        // copy, not only for as long as this frame runs.
        auto response = std::make_shared<Response>();
        auto proxy =
            sdbus::createProxy(bus, kDestination, request_path(bus.getUniqueName(), token));
        proxy->uponSignal("Response")
            .onInterface(kRequestInterface)
            .call([response](std::uint32_t code, const Options& results) {
                std::lock_guard guard(response->lock);
                response->code = code;
                response->results = results;
                response->arrived.notify_all();
            });
        proxy->finishRegistration();
        auto desktop = sdbus::createProxy(bus, kDestination, kObject);
        sdbus::ObjectPath handle;
        // The first argument is an empty parent-window handle. handle_token makes the portal use
        // the request path that was subscribed above.
        desktop->callMethod(method)
            .onInterface(interface)
            .withArguments(std::string(), argument,
                           Options{{"handle_token", sdbus::Variant(token)}})
            .storeResultsTo(handle);
        // The loop checks code again after every wake, which covers spurious wakeups and an answer
        // that arrived before the wait began. The timed wait lets a stop request be noticed within
        // kStopCheck.
        std::unique_lock guard(response->lock);
        while (!response->code) {
            if (stop.stop_requested()) {
                return std::unexpected(PortalError{"the request was abandoned"});
            }
            response->arrived.wait_for(guard, PortalClient::kStopCheck);
        }
        if (*response->code == kSucceeded) return response->results;
        if (*response->code == kCancelled) {
            return std::unexpected(PortalError{kCancelledText});
        }
        return std::unexpected(PortalError{"the portal could not complete the request"});
    } catch (const sdbus::Error& error) {
        // Failures to create a proxy, failed calls and methods the portal rejects all arrive here
        // as sdbus::Error.
        return std::unexpected(PortalError{failure_text(error)});
    }
}

// The value of one hexadecimal digit in upper or lower case, or -1 for any other character.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

PortalClient::PortalClient(std::optional<std::string> address) : address_(std::move(address)) {}

PortalClient::~PortalClient() {
    // Stops the background event loop before connection_ is destroyed along with the client.
    if (connection_) connection_->leaveEventLoop();
}

PortalClient& PortalClient::session() {
    // A function-local static is built only once, on the first call, even when several threads
    // make that call at the same time.
    static PortalClient client(std::nullopt);
    return client;
}

std::unique_ptr<PortalClient> PortalClient::at_address(const std::string& address) {
    // Uses new rather than std::make_unique, because make_unique cannot reach the private
    // constructor.
    return std::unique_ptr<PortalClient>(new PortalClient(address));
}

std::expected<sdbus::IConnection*, PortalError> PortalClient::connection() {
    // lock_ ensures that first uses from several threads open a single connection; later calls
    // return that same connection.
    std::lock_guard guard(lock_);
    if (connection_) return connection_.get();
    try {
        connection_ = address_ ? sdbus::createSessionBusConnectionWithAddress(*address_)
                               : sdbus::createSessionBusConnection();
        // The event loop runs on its own thread, and that thread delivers the Response signals
        // that request waits for.
        connection_->enterEventLoopAsync();
    } catch (const sdbus::Error& error) {
        // Reset on failure, so the next call tries to connect again instead of using a half-built
        // connection.
        connection_.reset();
        return std::unexpected(
            PortalError{"the session bus is unavailable: " + error.getMessage()});
    }
    return connection_.get();
}

std::expected<void, PortalError> PortalClient::open_uri(const std::string& uri,
                                                        std::stop_token stop) {
    auto bus = connection();
    if (!bus) return std::unexpected(bus.error());
    // Opening an address does not need the portal's results, so only success or the error is
    // passed on.
    auto done = request(**bus, "org.freedesktop.portal.OpenURI", "OpenURI", uri, std::move(stop));
    if (!done) return std::unexpected(done.error());
    return {};
}

std::expected<std::vector<ChosenFile>, PortalError> PortalClient::open_file(
    const std::string& title, std::stop_token stop) {
    auto bus = connection();
    if (!bus) return std::unexpected(bus.error());
    auto results =
        request(**bus, "org.freedesktop.portal.FileChooser", "OpenFile", title, std::move(stop));
    if (!results) {
        // request reports a cancellation as kCancelledText; here it becomes an empty list rather
        // than an error.
        if (results.error().text == kCancelledText) return std::vector<ChosenFile>{};
        return std::unexpected(results.error());
    }
    std::vector<ChosenFile> chosen;
    // An answer without "uris" also yields an empty list.
    if (auto uris = results->find("uris"); uris != results->end()) {
        try {
            // get throws sdbus::Error when the value is not an array of strings, and that turns
            // into the unreadable-list error below.
            for (const std::string& uri : uris->second.get<std::vector<std::string>>()) {
                chosen.push_back({uri, local_path(uri)});
            }
        } catch (const sdbus::Error&) {
            return std::unexpected(PortalError{"the portal answered an unreadable file list"});
        }
    }
    return chosen;
}

std::expected<std::vector<ChosenFile>, PortalError> FileChooser::open(const std::string& title,
                                                                      std::stop_token stop) {
    return PortalClient::session().open_file(title, std::move(stop));
}

std::optional<std::string> local_path(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (!uri.starts_with(kScheme)) return std::nullopt;
    uri.remove_prefix(kScheme.size());
    // Only this machine's files: an empty host or "localhost".
    if (uri.starts_with("localhost/")) uri.remove_prefix(std::string_view("localhost").size());
    if (!uri.starts_with('/')) return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // Each "%XY" becomes one byte, so "/a%20b" gives "/a b". A '%' followed by fewer than two
        // characters, or by a character that is not a hex digit, makes the whole address unusable.
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const int high = hex_digit(uri[i + 1]);
            const int low = hex_digit(uri[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            path.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (uri[i] == '%') {
            return std::nullopt;
        } else {
            path.push_back(uri[i]);
        }
    }
    return path;
}

}  // namespace mirn::portal_xdg
