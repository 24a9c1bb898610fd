/*
 * Implements StorageClient. connect opens the socket through the unix_stream helpers. Each request
 * is written as one JSON line and answered by one line, read under a single deadline that covers
 * both the send and the receive. payload then decodes the answer and picks the member the request
 * expects, so snapshot and evict differ only in their request, their time limit and that member.
 */
#include <unistd.h>

#include <utility>

#include "storage/storage.hpp"
#include "storage/storage_records.hpp"
#include "storage/unix_stream.hpp"

namespace mirn::storage {
namespace {

// Whole seconds print in s and anything else in ms: 10000 gives "10 s", 1500 gives "1500 ms", and
// 500 gives "500 ms".
std::string limit_text(std::chrono::milliseconds limit) {
    const auto seconds = limit.count() / 1000;
    if (seconds >= 1 && limit.count() % 1000 == 0) {
        return "the storage service did not answer within " + std::to_string(seconds) + " s";
    }
    return "the storage service did not answer within " + std::to_string(limit.count()) + " ms";
}

// The answer's payload, or its failure: the service's own text, or what did not read.
template <class T>
std::expected<T, std::string> payload(const std::string& line, std::optional<T> Answer::*member) {
    auto answer = mirn::json::read_bytes<Answer>(line);
    if (!answer) {
        return std::unexpected("the storage service's answer could not be read: " +
                               answer.error().message);
    }
    // A service error wins even when a payload member is also present.
    if (answer->error) return std::unexpected(std::move(*answer->error));
    // An answer with neither error nor the expected member, such as evicted where snapshot was
    // asked for, is a failure.
    if (!((*answer).*member)) {
        return std::unexpected(std::string("the storage service answered something else"));
    }
    return std::move(*((*answer).*member));
}

}  // namespace

std::expected<StorageClient, std::string> StorageClient::connect(const std::filesystem::path& path,
                                                                 StorageLimits limits) {
    auto fd = detail::connect_unix(path);
    if (!fd) return std::unexpected(fd.error());
    return StorageClient(*fd, limits);
}

StorageClient::StorageClient(StorageClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), limits_(other.limits_) {}

// The descriptor this client already holds is closed before it takes over the other's, so none
// leaks; the moved-from client is left at -1.
StorageClient& StorageClient::operator=(StorageClient&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        limits_ = other.limits_;
    }
    return *this;
}

StorageClient::~StorageClient() {
    if (fd_ >= 0) ::close(fd_);
}

std::expected<std::string, std::string> StorageClient::exchange(const std::string& request,
                                                                std::chrono::milliseconds limit) {
    // A moved-from client has fd_ -1 and fails here instead of using a closed descriptor.
    if (fd_ < 0) return std::unexpected(std::string("the storage service is not connected"));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string passed = limit_text(limit);
    // The newline ends the request, matching the one-line protocol.
    if (auto sent = detail::write_all(fd_, request + "\n", deadline, passed); !sent) {
        return std::unexpected(sent.error());
    }
    return detail::read_line(fd_, limits_.answer_bytes, deadline, passed);
}

std::expected<SyncedStorageSnapshot, std::string> StorageClient::snapshot() {
    // The snapshot request carries no selection.
    auto line = exchange(mirn::json::write(Request{"snapshot", std::nullopt}), limits_.snapshot);
    if (!line) return std::unexpected(line.error());
    return payload(*line, &Answer::snapshot);
}

std::expected<EvictionReport, std::string> StorageClient::evict(
    std::span<const EvictionSelection> selection) {
    Request request{"evict", std::vector<EvictionSelection>(selection.begin(), selection.end())};
    auto line = exchange(mirn::json::write(request), limits_.evict);
    if (!line) return std::unexpected(line.error());
    return payload(*line, &Answer::evicted);
}

}  // namespace mirn::storage
