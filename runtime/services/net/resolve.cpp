#include "net/resolve.hpp"

#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "rt/app.hpp"

namespace mirn::net {
namespace {

using Answer = std::expected<std::vector<SocketAddress>, ResolveError>;

// Shared between the waiting caller and the lookup, which may outlive the caller.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Answer> answer;
};

Answer run_getaddrinfo(const std::string& host, const std::string& service) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) {
        return std::unexpected(ResolveError::failed);
    }
    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) {
            continue;
        }
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    freeaddrinfo(list);
    if (addresses.empty()) {
        return std::unexpected(ResolveError::no_address);
    }
    return addresses;
}

}  // namespace

Answer resolve(const std::string& host, std::uint16_t port, std::chrono::milliseconds limit) {
    auto lookup = std::make_shared<Lookup>();
    // The system resolver takes no time limit and cannot be interrupted, so a lookup may outlast
    // the caller who gave up on it: the process-wide runtime's bounded blocking pool owns it and
    // joins it when the process ends. A lookup waiting there for a free thread counts against
    // its limit.
    const auto job =
        mirn::rt::app::app().spawn_blocking([lookup, host, service = std::to_string(port)] {
            Answer answer = std::unexpected(ResolveError::failed);
            try {
                answer = run_getaddrinfo(host, service);
            } catch (...) {
                // Out of memory copying the addresses: the lookup failed.
            }
            const std::lock_guard lock(lookup->mutex);
            lookup->answer = std::move(answer);
            lookup->done.notify_all();
        });
    std::unique_lock lock(lookup->mutex);
    // A lookup the runtime could not take at all is finished at once, without an answer.
    lookup->done.wait_for(lock, limit,
                          [&] { return lookup->answer.has_value() || job.is_finished(); });
    if (lookup->answer) return std::move(*lookup->answer);
    return std::unexpected(job.is_finished() ? ResolveError::no_thread : ResolveError::timed_out);
}

}  // namespace mirn::net
