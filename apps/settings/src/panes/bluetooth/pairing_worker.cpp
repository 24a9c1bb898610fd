#include "panes/bluetooth/pairing_worker.hpp"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace settings::panes::bluetooth {

namespace pairing_detail {

struct Channel {
    std::mutex lock;
    std::optional<PairResult> message;
    bool sent = false;
    bool sender_gone = false;
    bool receiver_gone = false;
};

}  // namespace pairing_detail

PairSender::PairSender(std::shared_ptr<pairing_detail::Channel> channel)
    : channel_(std::move(channel)) {}

PairSender& PairSender::operator=(PairSender&& other) noexcept {
    if (this != &other) {
        close();
        channel_ = std::move(other.channel_);
    }
    return *this;
}

PairSender::~PairSender() { close(); }

void PairSender::close() {
    if (!channel_) return;
    std::lock_guard guard(channel_->lock);
    channel_->sender_gone = true;
}

bool PairSender::send(PairResult result) {
    if (!channel_) return false;
    std::lock_guard guard(channel_->lock);
    if (channel_->receiver_gone || channel_->sent) return false;
    channel_->message = std::move(result);
    channel_->sent = true;
    return true;
}

PairReceiver::PairReceiver(std::shared_ptr<pairing_detail::Channel> channel)
    : channel_(std::move(channel)) {}

PairReceiver& PairReceiver::operator=(PairReceiver&& other) noexcept {
    if (this != &other) {
        if (channel_) {
            std::lock_guard guard(channel_->lock);
            channel_->receiver_gone = true;
        }
        channel_ = std::move(other.channel_);
    }
    return *this;
}

PairReceiver::~PairReceiver() {
    if (!channel_) return;
    std::lock_guard guard(channel_->lock);
    channel_->receiver_gone = true;
    channel_->message.reset();
}

PairReceiver::Polled PairReceiver::try_receive() {
    if (!channel_) return Closed{};
    std::lock_guard guard(channel_->lock);
    if (channel_->message) {
        PairResult result = std::move(*channel_->message);
        channel_->message.reset();
        return result;
    }
    if (channel_->sender_gone) return Closed{};
    return Empty{};
}

PairChannel pair_channel() {
    auto channel = std::make_shared<pairing_detail::Channel>();
    return PairChannel{PairSender(channel), PairReceiver(channel)};
}

std::expected<void, std::string> start_detached_thread(Work work) {
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error& error) {
        return std::unexpected(std::string(error.what()));
    }
    return {};
}

void run_pairing(std::shared_ptr<BluetoothBackend> backend, std::string path, PairSender sender) {
    Answer<std::optional<std::string>> result = std::unexpected(std::string());
    try {
        result = backend->pair(path);
    } catch (const std::exception& error) {
        result = std::unexpected(std::string(error.what()));
    }
    sender.send(PairResult{std::move(path), std::move(result)});
}

}  // namespace settings::panes::bluetooth
