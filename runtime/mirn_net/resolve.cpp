/*
 * Resolves a host and port to stream socket addresses within a time limit. The blocking
 * getaddrinfo call runs on a detached thread, which stores its answer in a shared Lookup under the
 * mutex and notifies. The caller waits on the condition variable for at most the limit. On timeout
 * the caller returns at once, and the thread's own shared_ptr keeps the Lookup alive until the
 * thread stores an answer that nobody reads.
 */
#include "mirn_net/resolve.hpp"

#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace mirn_net {
namespace {

using Answer = std::expected<std::vector<SocketAddress>, ResolveError>;

// Shared between the waiting caller and the resolver thread, which may outlive the caller.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Answer> answer;
};

Answer run_getaddrinfo(const std::string& host, const std::string& service) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV: the port arrives as decimal text, so the service is never looked up by name.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) {
        return std::unexpected(ResolveError::failed);
    }
    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        // An entry longer than the storage would overflow the copy, so it is skipped.
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) {
            continue;
        }
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    freeaddrinfo(list);
    // A successful lookup whose entries were all skipped gives no_address rather than an empty
    // list.
    if (addresses.empty()) {
        return std::unexpected(ResolveError::no_address);
    }
    return addresses;
}

}  // namespace

Answer resolve(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
    auto lookup = std::make_shared<Lookup>();
    try {
        // The host is copied into the thread because the caller's string may be gone by the time
        // the thread runs.
        std::thread([lookup, host, service = std::to_string(port)] {
            Answer answer = run_getaddrinfo(host, service);
            const std::lock_guard lock(lookup->mutex);
            lookup->answer = std::move(answer);
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::unexpected(ResolveError::no_thread);
    }
    std::unique_lock lock(lookup->mutex);
    // The predicate covers spurious wakeups and a notify that came before the wait began.
    if (!lookup->done.wait_for(lock, limit, [&] { return lookup->answer.has_value(); })) {
        return std::unexpected(ResolveError::timed_out);
    }
    return std::move(*lookup->answer);
}

}  // namespace mirn_net
