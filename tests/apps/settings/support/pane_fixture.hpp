#pragma once

// A pane under test as the application shows it: a private home and device document, the
// application's cells, the device-local executor that hands operations to the pane, the action
// host that runs what the pane's controls queue, and a headless loop at 1280 x 800.
//
//   PaneFixture fixture([](const PaneInputs& in) { return make_my_pane(in); }, Section::Power);
//   fixture.turn();                                   // first sync, layout and frame
//   EXPECT_EQ(fixture.hand(power::SetAutoSuspend{true}), succeeded(...));
//   fixture.activate("settings.power.auto_suspend", "click");
//
// The application's "settings.action" is served as in the window, saving a setting where the
// application does, and what waited for another program's lock reaches the document as there.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/pane_table.hpp"
#include "collab/document.hpp"
#include "executor/device_local_executor.hpp"
#include "operation_state/operation_state.hpp"
#include "payloads/command_of.hpp"
#include "support/private_home.hpp"
#include "ui/draw/image_surface.hpp"
#include "resources/setting_dispatch.hpp"
#include "ui/host/action_dispatcher.hpp"
#include "ui/host/action_host.hpp"
#include "ui/loop/driver.hpp"

namespace settings {

void PrintTo(const OperationStatus& status, std::ostream* out);

}  // namespace settings

namespace settings::testing {

class PaneFixture final : private DeviceLocalHost {
  public:
    using Maker = std::function<mirn::toolkit::WidgetBox(const PaneInputs&)>;

    // `make` builds the pane from inputs that carry the application's cells; `section` is the
    // section the executor selects for the pane's operations. The executor asks the device
    // through `stand_ins` for the panes it holds an access of, and live for the others.
    PaneFixture(Maker make, Section section, mirn::toolkit::Size viewport = {1280, 800},
                PaneAccesses stand_ins = {});
    ~PaneFixture() override;

    mirn::toolkit::Widget& pane();
    mirn::collab::Document& document() { return document_; }
    const DeviceLocalCells& cells() const { return cells_; }
    PrivateHome& home() { return home_; }
    mirn::ui::loop::Driver& driver() { return *driver_; }

    // One turn of the loop: the controls' invocations and the pending polls, sync, layout, draw.
    void turn();
    // Turns until no invocation is pending and the pane asks for no turn within a second (a
    // pane that wakes on the next minute settles too), at most `limit`, sleeping between turns
    // as the window loop does: until a worker wakes the window or the turn the pane asks for
    // (the pending tick while an invocation waits for a worker) is due.
    void settle(int limit = 200);
    // Settles again until `holds` does, for at most `limit`: a page that follows a file shows
    // another program's write once the watch has told it, which may come after the pane settled.
    bool settles_to(const std::function<bool()>& holds,
                    std::chrono::milliseconds limit = std::chrono::seconds(3));
    // Whether the loop would sleep until an event: nothing pending, no deadline, no tick.
    bool idle() const;

    // Hands the operation to the pane as the executor does, runs one turn, and answers the
    // status of its lane. A refusal of the executor's checks answers Failed with its message.
    template <class Operation>
    OperationStatus hand(const Operation& operation) {
        return hand_payload(actions::command_of<Operation>(), actions::operation_json(operation));
    }
    OperationStatus hand_payload(std::string_view command, std::string_view payload);

    // What a person or automation does, through the window's action host.
    mirn::ui::host::Outcome activate(std::string_view id, std::string_view action,
                                     std::string_view value = {});
    mirn::ui::host::Outcome invoke(std::string_view resource, std::string_view action,
                                   std::string_view args = "{}");
    mirn::ui::host::Outcome poll(const mirn::ui::host::Outcome& started);
    // What a caller's Cancel does: withdraws the invocation while what it waits for has not begun.
    mirn::ui::host::Outcome cancel(const mirn::ui::host::Outcome& started);
    // What a scripting client does through the action host: start an operation command, ask for
    // the window's snapshot.
    mirn::ui::host::Outcome start_operation(std::string_view name, std::uint8_t kind,
                                            std::string_view payload);
    std::string snapshot() const;

    // Replaces the pane with a fresh one, as a change of section and back would.
    void rebuild_pane();
    // Drops the pane, as selecting another section does.
    void drop_pane();

    // Writes the current frame into the test artefacts folder; answers the file.
    std::filesystem::path save_frame(std::string_view name);

  private:
    class Root;
    class Wakes;

    // DeviceLocalHost: the fixture shows one pane; selecting keeps it.
    void select_section(Section) override {}
    void rebuild_shell() override { rebuild_pane(); }
    mirn::ui::host::Turn host_turn();

    PrivateHome home_;
    // Shared with the process's wake target, which a worker may still call as the fixture ends.
    std::shared_ptr<Wakes> wakes_;
    mirn::collab::Document document_;
    DeviceLocalCells cells_;
    Maker make_;
    Section section_;
    mirn::toolkit::Size viewport_;
    DeviceLocalExecutor executor_;
    Root* root_ = nullptr;
    std::unique_ptr<mirn::ui::loop::Driver> driver_;
    std::unique_ptr<mirn::ui::draw::ImageSurface> surface_;
    mirn::ui::host::ActionHost host_;
    mirn::ui::host::Activator activator_;
    mirn::ui::host::PressTaker take_press_;
    // The application's "settings.action", saving where the application saves it: a control
    // bound to a setting action is carried out as in the window.
    SettingsRegistry registry_;
    mirn::actions::LocalTransport transport_;
    std::unique_ptr<mirn::ui::host::RegistryDispatcher<mirn::collab::Document>> dispatcher_;
};

}  // namespace settings::testing
