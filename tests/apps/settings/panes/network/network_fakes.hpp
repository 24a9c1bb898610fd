/*
 * Test doubles for the Network pane's backends. FakeDispatcher logs each call under a text name
 * such as "wifi on" or "join Home", and answers it from scripts a test sets beforehand: `throw_on`
 * makes the call throw, `fail` makes it return an error until `heal`, and `refuse_password` makes
 * a join with that passphrase fail. FakeContinuity returns one scripted reply to every request and
 * logs the request kinds and sealed passphrases. Each object's logs and scripts sit behind that
 * object's own mutex, so a test can read a log while the pane is calling. `consent` builds a
 * privacy reader that reports both sharing choices from a single flag.
 */
#pragma once

// Stand-ins for the Network pane's backends: a dispatcher that records its calls and fails
// the ones a test names, and a continuity service that answers from a script.

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "os_actions/dispatcher.hpp"
#include "panes/network/network_backends.hpp"

namespace settings::testing {

using namespace panes::network;

class FakeDispatcher final : public mirn::os_actions::Dispatcher {
  public:
    // Returns a copy of the log in call order, e.g. {"wifi on", "vpn Office off", "join Home"}.
    std::vector<std::string> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }
    // The passphrases joins were given, in order ("" for none).
    std::vector<std::string> passphrases() const {
        std::lock_guard guard(lock_);
        return passphrases_;
    }
    // Keys on the exact logged name, on/off suffix included, so `fail("wifi on", ...)` leaves
    // "wifi off" answering; a second `fail` for the same name replaces the first.
    void fail(std::string call, std::string text,
              mirn::os_actions::ErrorKind kind = mirn::os_actions::ErrorKind::Failed) {
        std::lock_guard guard(lock_);
        failures_[std::move(call)] = {kind, std::move(text)};
    }
    // A join given this password is refused for it, as a network refuses a stale one.
    void refuse_password(std::string passphrase) {
        // Only one refused passphrase is held; naming another replaces it.
        std::lock_guard guard(lock_);
        refused_ = std::move(passphrase);
    }
    // The call answers again as it did before `fail`.
    void heal(const std::string& call) {
        std::lock_guard guard(lock_);
        failures_.erase(call);
    }
    // The call throws instead of answering, as a broken system layer might.
    void throw_on(std::string call, std::string text) {
        std::lock_guard guard(lock_);
        // `record` checks throws before failures, so a call both thrown and failed throws.
        throws_[std::move(call)] = std::move(text);
    }

    // Argument values are dropped; only the call's name is logged and matched against the scripts.
    std::expected<void, mirn::os_actions::Error> set_brightness(float, float) override {
        return record("brightness");
    }
    std::expected<void, mirn::os_actions::Error> set_volume(float) override {
        return record("volume");
    }
    std::expected<void, mirn::os_actions::Error> set_wifi(bool on) override {
        return record("wifi", on);
    }
    std::expected<void, mirn::os_actions::Error> set_bluetooth(bool on) override {
        return record("bluetooth", on);
    }
    // Connecting and disconnecting both log "bt", so one `fail("bt", ...)` affects both.
    std::expected<void, mirn::os_actions::Error> connect_bluetooth(const std::string&) override {
        return record("bt");
    }
    std::expected<void, mirn::os_actions::Error> disconnect_bluetooth(const std::string&) override {
        return record("bt");
    }
    std::expected<void, mirn::os_actions::Error> set_wired(bool on) override {
        return record("wired", on);
    }
    std::expected<void, mirn::os_actions::Error> set_airplane_mode(bool on) override {
        return record("airplane", on);
    }
    std::expected<void, mirn::os_actions::Error> set_hotspot(bool on) override {
        return record("hotspot", on);
    }
    std::expected<void, mirn::os_actions::Error> set_mobile_broadband(bool on) override {
        return record("mobile", on);
    }
    std::expected<void, mirn::os_actions::Error> set_vpn_connection(const std::string& name,
                                                                    bool on) override {
        return record("vpn " + name, on);
    }
    // The refusal check takes the lock in its own block, and that block ends before `record` locks
    // the same non-recursive mutex again. A refused join logs itself and returns Invalid directly,
    // bypassing the throw and failure scripts.
    std::expected<void, mirn::os_actions::Error> connect_wifi(
        const std::string& ssid,
        const std::optional<mirn::secret::SecretString>& passphrase) override {
        {
            std::lock_guard guard(lock_);
            // A missing passphrase logs as an empty string, so it reads the same as an empty
            // passphrase.
            passphrases_.emplace_back(passphrase ? passphrase->view() : std::string_view());
            if (passphrase && refused_ && passphrase->view() == *refused_) {
                calls_.push_back("join " + ssid);
                return std::unexpected(mirn::os_actions::Error(
                    mirn::os_actions::ErrorKind::Invalid,
                    "the password for \"" + ssid + "\" was not accepted"));
            }
        }
        return record("join " + ssid);
    }
    std::expected<void, mirn::os_actions::Error> set_power_profile(
        mirn::os_actions::power::PowerProfile) override {
        return record("power");
    }
    std::expected<void, mirn::os_actions::Error> toggle_mute() override { return record("mute"); }
    std::expected<void, mirn::os_actions::Error> set_mute(bool) override { return record("mute"); }

  private:
    // The suffix is added before locking, and the call is logged before the scripts are checked,
    // so a call that throws or fails still appears in `calls()`.
    std::expected<void, mirn::os_actions::Error> record(std::string call,
                                                        std::optional<bool> on = {}) {
        if (on) call += *on ? " on" : " off";
        std::lock_guard guard(lock_);
        calls_.push_back(call);
        if (auto thrown = throws_.find(call); thrown != throws_.end()) {
            throw std::runtime_error(thrown->second);
        }
        if (auto failure = failures_.find(call); failure != failures_.end()) {
            return std::unexpected(
                mirn::os_actions::Error(failure->second.first, failure->second.second));
        }
        return {};
    }

    // `mutable` lets the const accessors lock it.
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
    std::vector<std::string> passphrases_;
    std::map<std::string, std::pair<mirn::os_actions::ErrorKind, std::string>> failures_;
    std::optional<std::string> refused_;
    std::map<std::string, std::string> throws_;
};

class FakeContinuity final : public ContinuityService {
  public:
    // Starts as NotFound, and the same reply goes back for every request kind until a test assigns
    // another.
    std::expected<ContinuityReply, std::string> reply = continuity::NotFound{};
    // Set: every call throws this text instead of answering.
    std::optional<std::string> throws;

    std::expected<ContinuityReply, std::string> call(const ContinuityRequest& request) override {
        std::lock_guard guard(lock_);
        // The kind is logged before the throw check, so a call that throws still counts in
        // `requests()`.
        requests_.push_back(request.index());
        if (throws) throw std::runtime_error(*throws);
        // Only Seal requests log a passphrase, and only when the call does not throw.
        if (const auto* seal = std::get_if<continuity::Seal>(&request)) {
            sealed_.emplace_back(seal->passphrase.view());
        }
        return reply;
    }
    // The kinds asked for: 0 Lookup, 1 Seal, 2 ShareProfile.
    std::vector<std::size_t> requests() const {
        std::lock_guard guard(lock_);
        return requests_;
    }
    std::vector<std::string> sealed() const {
        std::lock_guard guard(lock_);
        return sealed_;
    }

  private:
    mutable std::mutex lock_;
    std::vector<std::size_t> requests_;
    std::vector<std::string> sealed_;
};

// Both `enabled` and `wifi_settings` follow the one flag; every other privacy field keeps its
// default.
inline ConsentReader consent(bool wifi_sharing) {
    return [wifi_sharing] {
        ContinuityPrivacy choices;
        choices.enabled = wifi_sharing;
        choices.wifi_settings = wifi_sharing;
        return choices;
    };
}

}  // namespace settings::testing
