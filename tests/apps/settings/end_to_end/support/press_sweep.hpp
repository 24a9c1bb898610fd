#pragma once

// The press sweep: a person's hands press every enabled button, switch and list choice of a
// page, one after the other, in a window on an X server of the test's own; after each press the
// window is read once it has settled and three rules are held against it:
//   - "moved":   the pressed control, if it is still there, stands where it was pressed;
//   - "focus":   some control holds the keyboard;
//   - "outside": every text the press brought lies wholly inside the window.
// A broken rule is a finding; the tests compare the findings with the list of those still known.

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/running_app.hpp"
#include "support/x_presses.hpp"

namespace settings::testing {

struct SweepFinding {
    std::string page;     // the section's id ("time_date")
    std::string control;  // the pressed control's id
    std::string check;    // "moved", "focus" or "outside"
    std::string detail;   // what was seen, for the failure's text
};

struct SweepPage {
    std::string section;  // as deep links name it ("time_date")
    std::string title;    // its heading ("Time & Date")
};

class PressSweep {
  public:
    // The presses and the wheel go straight to the X server `display` (":N"), whose window
    // holds the keyboard already. `settle_at_least`: how long a press's answer may take to come
    // (the preferences lock's wait while it is held) before the window is read as settled.
    PressSweep(RunningApp& app, const std::string& display,
               std::chrono::milliseconds settle_at_least = std::chrono::milliseconds(200));

    // Opens the page and presses through it, `limit` presses at most; the findings, named with
    // `condition` ("simulated", "lock held", ...) in their detail.
    std::vector<SweepFinding> sweep(const SweepPage& page, const std::string& condition,
                                    int limit = 60);

    // How many presses the sweeps made so far.
    int presses() const { return presses_; }

  private:
    // The window's tree once it has stopped changing (a few seconds at most).
    nlohmann::json settled_tree();
    bool open(const SweepPage& page);
    // Whether something holds the keyboard within `limit`.
    bool held_within(std::chrono::milliseconds limit);
    // One press of `control` (a list's: its next choice) in the window `tree` shows, checked,
    // adding what broke to `findings`; the tree once the press has settled.
    nlohmann::json press(const SweepPage& page, const std::string& condition,
                         const nlohmann::json& control, nlohmann::json tree,
                         std::vector<SweepFinding>& findings);

    RunningApp& app_;
    XPresses presses_at_;
    std::chrono::milliseconds settle_at_least_;
    int presses_ = 0;
};

}  // namespace settings::testing
