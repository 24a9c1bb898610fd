// The portal client against a fake desktop portal served on a private session bus.
#include "portal_xdg/portal_client.hpp"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "panes/network/network_portal.hpp"
#include "private_bus.hpp"

namespace mirn::portal_xdg {
namespace {

using namespace std::chrono_literals;
using Options = std::map<std::string, sdbus::Variant>;

// Answers OpenURI and OpenFile as the desktop portal does: the request object's path in the
// reply, then "Response" on it, with the code the test set; or no Response at all.
class FakePortal {
  public:
    // Joins the private bus at `address`, takes the portal's well-known name and serves both
    // methods from one object. Each method takes two strings and an options dictionary and returns
    // an object path. enterEventLoopAsync handles calls on a separate thread, and the destructor
    // ends that loop.
    explicit FakePortal(const std::string& address)
        : bus_(sdbus::createSessionBusConnectionWithAddress(address)) {
        bus_->requestName("org.freedesktop.portal.Desktop");
        desktop_ = sdbus::createObject(*bus_, "/org/freedesktop/portal/desktop");
        desktop_->registerMethod("org.freedesktop.portal.OpenURI", "OpenURI", "ssa{sv}", "o",
                                 [this](sdbus::MethodCall call) { answer(std::move(call), true); });
        desktop_->registerMethod(
            "org.freedesktop.portal.FileChooser", "OpenFile", "ssa{sv}", "o",
            [this](sdbus::MethodCall call) { answer(std::move(call), false); });
        desktop_->finishRegistration();
        bus_->enterEventLoopAsync();
    }
    ~FakePortal() { bus_->leaveEventLoop(); }

    // The bus thread reads these three fields inside answer, and the test sets them between calls.
    // uris_chosen is only placed in OpenFile results.
    std::atomic<int> code{0};
    std::atomic<bool> respond{true};
    std::vector<std::string> uris_chosen;

    int calls() const { return calls_; }
    std::string last_uri() {
        std::lock_guard guard(lock_);
        return last_uri_;
    }
    std::vector<std::string> last_option_names() {
        std::lock_guard guard(lock_);
        return last_options_;
    }

  private:
    void answer(sdbus::MethodCall call, bool open_uri) {
        std::string parent, argument;
        Options options;
        call >> parent >> argument >> options;
        ++calls_;
        std::string token;
        {
            std::lock_guard guard(lock_);
            if (open_uri) last_uri_ = argument;
            last_options_.clear();
            for (const auto& [name, value] : options) last_options_.push_back(name);
            // The client's handle_token option becomes the last part of the request path. Without
            // that option, the path ends in an empty part.
            token =
                options.count("handle_token") ? options.at("handle_token").get<std::string>() : "";
        }
        std::string sender = call.getSender();
        // The sender's unique bus name starts with ':', which is dropped here, and its dots become
        // underscores. For example, ":1.42" becomes "1_42" in the request path.
        sender.erase(0, 1);
        for (char& c : sender) {
            if (c == '.') c = '_';
        }
        const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        // The response goes out before the reply: a client that subscribes late misses it.
        if (respond) {
            auto request = sdbus::createObject(*bus_, path);
            auto signal = request->createSignal("org.freedesktop.portal.Request", "Response");
            Options results;
            // For OpenFile the chosen addresses go under "uris". The test's code is sent as the
            // Response's unsigned status.
            if (!open_uri) results["uris"] = sdbus::Variant(uris_chosen);
            signal << static_cast<std::uint32_t>(code.load()) << results;
            request->emitSignal(signal);
        }
        // The reply carries the same path as the Response, so the client can match the two.
        auto reply = call.createReply();
        reply << sdbus::ObjectPath(path);
        reply.send();
    }

    std::unique_ptr<sdbus::IConnection> bus_;
    std::unique_ptr<sdbus::IObject> desktop_;
    std::mutex lock_;
    std::atomic<int> calls_{0};
    std::string last_uri_;
    std::vector<std::string> last_options_;
};

class PortalClientTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(bus_.address().empty()) << bus_.error(); }

    // Members are built in declaration order: the bus first, then the portal and the client, which
    // both need its address.
    mirn::ui::host::testing::PrivateBus bus_;
    FakePortal portal_{bus_.address()};
    std::unique_ptr<PortalClient> client_ = PortalClient::at_address(bus_.address());
};

TEST_F(PortalClientTest, TheResponseCodeDecidesTheOutcome) {
    // Code 0 opens the page, and the portal sees the URI unchanged with handle_token as its only
    // option. Codes 1 and 2 both end in errors, and the error for 1 has text to show.
    EXPECT_TRUE(client_->open_uri("https://portal.example/login").has_value());
    EXPECT_EQ(portal_.last_uri(), "https://portal.example/login");
    EXPECT_EQ(portal_.last_option_names(), (std::vector<std::string>{"handle_token"}));
    portal_.code = 1;
    auto cancelled = client_->open_uri("https://portal.example/login");
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_FALSE(cancelled.error().display().empty());
    portal_.code = 2;
    EXPECT_FALSE(client_->open_uri("https://portal.example/login").has_value());
}

TEST_F(PortalClientTest, AnAbandonedWaitEndsWithinAFewTenthsOfASecond) {
    // With no Response, the client waits until the stop token fires after 50 ms. The time bound
    // allows PortalClient::kStopCheck plus 100 ms of slack beyond that.
    portal_.respond = false;
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    auto outcome = client_->open_uri("https://portal.example/login", stop.get_token());
    const auto waited = std::chrono::steady_clock::now() - started;
    stopper.join();
    EXPECT_FALSE(outcome.has_value());
    EXPECT_LT(waited, 50ms + PortalClient::kStopCheck + 100ms);
}

TEST_F(PortalClientTest, OnlyHttpSignInPagesReachTheBus) {
    const settings::panes::network::PageOpener open =
        [this](const std::string& uri, std::stop_token stop) -> std::expected<void, std::string> {
        auto opened = client_->open_uri(uri, std::move(stop));
        if (!opened) return std::unexpected(opened.error().display());
        return {};
    };
    struct Case {
        std::string uri;
        std::string failure;  // empty: opened
    };
    // open_sign_in_page refuses the first four addresses with exactly these texts. An upper-case
    // scheme and a query string are accepted.
    const std::vector<Case> cases = {
        {"file:///etc/passwd", "bad url: only http and https sign-in pages are opened"},
        {"javascript:alert(1)", "bad url: only http and https sign-in pages are opened"},
        {"not a url", "bad url: relative URL without a base"},
        {"http://", "bad url: empty host"},
        {"HTTPS://portal.example/login?next=%2F", ""},
        {"http://portal.harbour-guest.example/login", ""},
    };
    int expected_calls = 0;
    for (const Case& c : cases) {
        auto opened = settings::panes::network::open_sign_in_page(c.uri, open, {});
        if (c.failure.empty()) {
            EXPECT_TRUE(opened.has_value()) << c.uri;
            ++expected_calls;
        } else {
            EXPECT_EQ(opened, std::unexpected(c.failure)) << c.uri;
        }
        // The portal's call count rises only for accepted addresses, so a refused address that
        // still reached the bus would show up here.
        EXPECT_EQ(portal_.calls(), expected_calls) << c.uri;
    }
}

TEST_F(PortalClientTest, TheChooserTakesTheFirstLocalFile) {
    using settings::panes::network::ca_answer;
    using settings::panes::network::CaAnswer;
    using settings::panes::network::NoChoice;
    struct Case {
        int code;
        std::vector<std::string> uris;
        CaAnswer answer;
    };
    // Only the first address counts, and its %20 is decoded to a space. A first address that is
    // not a local file, an empty list, or a code of 1 each give NoChoice. Code 2, below, gives
    // ChooserFailed.
    const std::vector<Case> cases = {
        {0,
         {"file:///etc/ssl/Org%20CA.pem", "file:///tmp/other.pem"},
         std::string("/etc/ssl/Org CA.pem")},
        {0, {"https://files.example/ca.pem"}, NoChoice{}},
        {0, {}, NoChoice{}},
        {1, {"file:///etc/ssl/ca.pem"}, NoChoice{}},
    };
    for (const Case& c : cases) {
        portal_.code = c.code;
        portal_.uris_chosen = c.uris;
        EXPECT_EQ(ca_answer(client_->open_file("Choose organization CA certificate")), c.answer);
    }
    portal_.code = 2;
    EXPECT_TRUE(std::holds_alternative<settings::panes::network::ChooserFailed>(
        ca_answer(client_->open_file("Choose organization CA certificate"))));
}

TEST(PortalLocalPath, OnlyLocalFileAddressesHaveAPath) {
    EXPECT_EQ(local_path("file:///home/me/ca.pem"), "/home/me/ca.pem");
    EXPECT_EQ(local_path("file://localhost/etc/ca%2Bx.pem"), "/etc/ca+x.pem");
    EXPECT_EQ(local_path("file://server/share/ca.pem"), std::nullopt);
    EXPECT_EQ(local_path("file:///bad%zzescape"), std::nullopt);
    EXPECT_EQ(local_path("https://example/ca.pem"), std::nullopt);
}

}  // namespace
}  // namespace mirn::portal_xdg
