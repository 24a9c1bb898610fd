#pragma once

// One pairing runs on a thread of its own and answers through a channel that holds one
// message. The pane polls the receiving end without waiting; a worker whose pane is gone finds
// the channel closed and drops its result.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "panes/bluetooth/bluetooth_backend.hpp"

namespace settings::panes::bluetooth {

struct PairResult {
    std::string path;
    Answer<std::optional<std::string>> result;
};

namespace pairing_detail {
struct Channel;
}

// The worker's end; dropping it without sending closes the channel.
class PairSender {
  public:
    explicit PairSender(std::shared_ptr<pairing_detail::Channel> channel);
    PairSender(PairSender&&) noexcept = default;
    PairSender& operator=(PairSender&&) noexcept;
    ~PairSender();

    // False when the receiver is gone or a message was already sent.
    bool send(PairResult result);

  private:
    void close();
    std::shared_ptr<pairing_detail::Channel> channel_;
};

// The pane's end. UI thread only.
class PairReceiver {
  public:
    struct Empty {};
    struct Closed {};
    using Polled = std::variant<Empty, Closed, PairResult>;

    explicit PairReceiver(std::shared_ptr<pairing_detail::Channel> channel);
    PairReceiver(PairReceiver&&) noexcept = default;
    PairReceiver& operator=(PairReceiver&&) noexcept;
    ~PairReceiver();

    // The result once sent; Closed when the sender ended without one.
    Polled try_receive();

  private:
    std::shared_ptr<pairing_detail::Channel> channel_;
};

struct PairChannel {
    PairSender sender;
    PairReceiver receiver;
};
PairChannel pair_channel();

// Starts `work` on a new thread that is not joined; the error when no thread could start.
using Work = std::move_only_function<void()>;
using ThreadStarter = std::function<std::expected<void, std::string>(Work work)>;
std::expected<void, std::string> start_detached_thread(Work work);

// The worker: pairs `path` on `backend` and sends the one result. An exception from the
// backend becomes a pairing failure with its text.
void run_pairing(std::shared_ptr<BluetoothBackend> backend, std::string path, PairSender sender);

}  // namespace settings::panes::bluetooth
