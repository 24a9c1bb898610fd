#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "loopback/ports.hpp"
#include "net/resolve.hpp"
#include "net/socket.hpp"
#include "net/tcp_connect.hpp"

namespace {

using namespace std::chrono_literals;
using mirn::net::Deadline;
using mirn::net::Socket;
using mirn::net::SocketAddress;

// The port is converted to network byte order here, so callers pass host order. Port 0 asks bind
// for any free port, which listening relies on.
SocketAddress loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SocketAddress result;
    std::memcpy(&result.storage, &address, sizeof(address));
    result.length = sizeof(address);
    return result;
}

// Reads back the port the kernel chose after a bind to port 0, in host order, so it can go
// straight into loopback().
std::uint16_t port_of(const Socket& socket) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

Socket listening(int backlog) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const SocketAddress any_port = loopback(0);
    EXPECT_EQ(
        ::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&any_port.storage), any_port.length),
        0);
    EXPECT_EQ(::listen(socket.fd(), backlog), 0);
    return socket;
}

// A listener whose accept queue is full: the kernel drops further connection requests, so a
// connection attempt to it neither succeeds nor fails until it runs out of time.
struct Blackhole {
    // Backlog 0 keeps the accept queue as small as the kernel allows, so the four fillers below
    // are enough to fill it.
    Socket listener = listening(0);
    // The fillers are kept alive with the listener, so the queue places they take stay taken while
    // the test runs.
    std::vector<Socket> fillers;

    Blackhole() {
        // Nothing ever calls accept on this listener, so these non-blocking connects stay queued,
        // and their results are ignored.
        for (int i = 0; i < 4; ++i) {
            Socket filler(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            const SocketAddress target = loopback(port_of(listener));
            ::connect(filler.fd(), reinterpret_cast<const sockaddr*>(&target.storage),
                      target.length);
            fillers.push_back(std::move(filler));
        }
    }
};

TEST(ConnectAny, TriesAddressesInOrderWithinOneDeadline) {
    const Socket good = listening(8);
    const Blackhole blackhole;
    // This port was free when it was picked, so a connect to it is expected to be refused.
    const std::uint16_t refused = loopback::closed_port();
    const std::string refused_text = "Connection refused";

    struct Case {
        const char* name;
        std::vector<SocketAddress> addresses;
        std::string expected_error;  // empty: connects
    };
    const Case cases[] = {
        {"refused first, then reachable", {loopback(refused), loopback(port_of(good))}, ""},
        {"every address refused", {loopback(refused), loopback(refused)}, refused_text},
        // The first attempt uses up the shared budget, so the reachable second address is
        // never tried.
        {"silent first address spends the budget",
         {loopback(port_of(blackhole.listener)), loopback(port_of(good))},
         "connection timed out"},
        {"no address at all", {}, "connection timed out"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh 300 ms deadline. In the blackhole case it must run out on the
        // first address before the second is reached.
        const auto connected = mirn::net::connect_any(c.addresses, Deadline::after(300ms));
        if (c.expected_error.empty()) {
            EXPECT_TRUE(connected.has_value()) << c.name << ": " << connected.error();
        } else {
            // ASSERT stops the case here, so error() below is only read from a result that holds
            // an error.
            ASSERT_FALSE(connected.has_value()) << c.name;
            EXPECT_EQ(connected.error(), c.expected_error) << c.name;
        }
    }
}

// A deadline 1 ms in the past must stop connect_any before any attempt, even to a listener that
// would accept.
TEST(ConnectAny, StartsNoAttemptOnceTheDeadlineHasPassed) {
    const Socket good = listening(8);
    const SocketAddress addresses[] = {loopback(port_of(good))};
    const auto connected =
        mirn::net::connect_any(addresses, Deadline(mirn::net::Clock::now() - 1ms));
    ASSERT_FALSE(connected.has_value());
    EXPECT_EQ(connected.error(), "connection timed out");
}

TEST(Resolve, AnswersAddressesWithThePort) {
    // A numeric address tests resolve without needing a name service. The port must come back, in
    // network order, in the first answer's sockaddr.
    const auto addresses = mirn::net::resolve("127.0.0.1", 993, 5s);
    ASSERT_TRUE(addresses.has_value());
    ASSERT_FALSE(addresses->empty());
    const auto* first = reinterpret_cast<const sockaddr_in*>(&addresses->front().storage);
    EXPECT_EQ(first->sin_family, AF_INET);
    EXPECT_EQ(ntohs(first->sin_port), 993);
}

}  // namespace
