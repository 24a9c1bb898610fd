#pragma once

// For the RandR display backend only: one connection to an X server, used by one thread only.
// An X error in a request becomes the failure of the call that made it, and a connection the
// server dropped fails every later call; neither ends the program.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings_store/hardware/randr_plan.hpp"
#include "settings_store/hardware/randr_screen.hpp"

namespace mirn::settings_store::hardware::randr {

class Connection {
  public:
    // `display_name` as DISPLAY gives it (":0"). The error names the server.
    static std::expected<std::unique_ptr<Connection>, std::string> open(
        const std::string& display_name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The file descriptor to wait on for the server's change notices.
    int fd() const;
    // Takes every event that arrived; true when one of them says the screen changed.
    bool take_changes();
    bool alive() const;

    std::expected<Screen, std::string> read();
    // Carries the plan out while the server is grabbed, so no other client sees the layout
    // half made.
    std::expected<void, std::string> apply(const Plan& plan);

  private:
    struct Xlib;
    explicit Connection(std::unique_ptr<Xlib> x);

    std::unique_ptr<Xlib> x_;
};

}  // namespace mirn::settings_store::hardware::randr
