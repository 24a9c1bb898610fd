#pragma once

// A Secret Service that takes every call and answers none until the test lets it: it owns
// org.freedesktop.secrets on the test's bus, as a daemon that holds its name and never replies
// (hung, or waiting on a prompt nobody sees). Behind it, on a bus of its own, a real keyring
// (KeyringDaemon, its login keyring unlocked) waits: `answer` hands it every call held and each
// later one, and hands its answers back, as a service that answers late. Dropped, it leaves the
// test's bus first, and the bus answers the calls still held with an error.
//
//   HeldSecretService keyring(app.home() / "held-keyring", app.address());
//   ...  // the program asks; nothing answers
//   ASSERT_TRUE(keyring.holds_a_call());
//   keyring.answer();

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace mirn::testing {

class HeldSecretService {
  public:
    // Starts the keyring behind it under `home`, then takes the service's name on the bus at
    // `bus_address`.
    HeldSecretService(const std::filesystem::path& home, const std::string& bus_address);
    HeldSecretService(const HeldSecretService&) = delete;
    HeldSecretService& operator=(const HeldSecretService&) = delete;
    ~HeldSecretService();

    // Whether it holds the name, with the keyring behind it; why not when it does not. A test
    // skips only when `installed()` is false (no keyring daemon on the machine).
    bool running() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool installed() const { return installed_; }

    // The calls taken so far, answered or not, and those not answered yet.
    std::size_t taken() const;
    std::size_t held() const;
    // Waits until more than `already` calls were taken, for at most `limit`, which only ends a
    // test that would never pass; false when none came.
    bool takes_a_call(std::size_t already = 0,
                      std::chrono::seconds limit = std::chrono::seconds(20)) const;

    // From now on the keyring behind answers every call, those held first.
    void answer();
    // From now on every call is held again, as by a service that stopped answering.
    void hold();
    // How many items of the keyring behind have all of `attributes` among theirs.
    std::size_t keyring_items(const std::string& attribute, const std::string& value) const;

    struct State;

  private:
    std::shared_ptr<State> state_;
    std::string error_;
    bool installed_ = true;
};

}  // namespace mirn::testing
