#pragma once

// One Bluetooth pane on a fake backend, hosted by the pane fixture with the application's
// cells. The pairing thread is started as the test chooses.

#include <memory>
#include <string>
#include <vector>

#include "fake_bluetooth_backend.hpp"
#include "panes/bluetooth/bluetooth_entries.hpp"
#include "panes/bluetooth/bluetooth_pane.hpp"
#include "panes/bluetooth/device_keys.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "payloads/payload.hpp"
#include "preferences/control_doc.hpp"
#include "support/long_list_reach.hpp"
#include "support/pane_fixture.hpp"
#include "ui/accessibility/tree.hpp"

namespace settings::testing {

using actions::BluetoothOperation;
using panes::bluetooth::BluetoothPane;
namespace bt = actions::bluetooth;

// How the pane's pairing job starts: on the runtime, in the caller before the start returns,
// not at all (the system refuses it), or as a job that ends without answering.
enum class Starting { thread, inline_, refused, dropped };

inline constexpr std::string_view kThreadRefused = "Resource temporarily unavailable";

inline std::string key_of(const BluetoothOperation& operation) {
    return actions::operation_key(actions::command::kBluetoothOperation, operation).value();
}

inline OperationStatus succeeded(const BluetoothOperation& operation, std::string message) {
    return operation_status::Succeeded{key_of(operation), std::move(message)};
}
inline OperationStatus failed(const BluetoothOperation& operation, std::string message) {
    return operation_status::Failed{key_of(operation), std::move(message)};
}

// The nodes of the accessibility tree, depth first.
inline void flatten(const std::vector<mirn::ui::accessibility::TreeNode>& nodes,
                    std::vector<mirn::toolkit::AccessibilityNode>& out) {
    for (const auto& node : nodes) {
        out.push_back(node.node);
        flatten(node.children, out);
    }
}

// The label of the shown node with that id; empty when none is shown.
inline std::string label_of(PaneFixture& fixture, std::string_view id) {
    std::vector<mirn::toolkit::AccessibilityNode> nodes;
    flatten(mirn::ui::accessibility::build_tree(fixture.driver().root()), nodes);
    for (const auto& node : nodes) {
        if (node.id == id) return node.label;
    }
    return {};
}

inline bool shows_text(PaneFixture& fixture, std::string_view text) {
    std::vector<mirn::toolkit::AccessibilityNode> nodes;
    flatten(mirn::ui::accessibility::build_tree(fixture.driver().root()), nodes);
    for (const auto& node : nodes) {
        if (node.label == text) return true;
    }
    return false;
}

class BluetoothHarness {
  public:
    // `scrolled`: the page in a scroll view, as the application shows it, for a list longer
    // than the window.
    explicit BluetoothHarness(std::vector<BluetoothDevice> devices,
                              Starting starting = Starting::thread, bool scrolled = false)
        : backend(std::make_shared<FakeBluetoothBackend>()),
          starting(starting),
          fixture(
              maybe_scrolled(scrolled, [this](const PaneInputs& in) -> mirn::toolkit::WidgetBox {
                  auto made = std::make_unique<BluetoothPane>(
                      backend, [this](JobSlot<panes::bluetooth::PairResult>& slot,
                                      panes::bluetooth::PairingJob job) {
                          return start(slot, std::move(job));
                      });
                  made->with_operation_requests(*in.operation_requests)
                      .with_operation_status(*in.operation_status);
                  pane = made.get();
                  return made;
              }),
              Section::Bluetooth) {
        backend->listed = std::move(devices);
        fixture.rebuild_pane();
        fixture.settle();
    }

    // Hands the operation over as the executor does once its checks passed: the request and
    // Running under its key. Answers the status once the pane settled.
    OperationStatus hand(const BluetoothOperation& operation, int turns = 200) {
        const std::string key = key_of(operation);
        fixture.cells().requests.publish(OperationRequest{operation, key});
        fixture.cells().status.publish(operation_status::Running{key});
        fixture.settle(turns);
        return fixture.cells().status.get();
    }

    // A press of the device's control, as the page's button leaves it.
    void press(const BluetoothDevice& device, std::string_view entry) {
        panes::bluetooth::write_flag(fixture.document(),
                                     panes::bluetooth::device_control_path(device.path, entry),
                                     true);
    }
    std::optional<bool> entry(const BluetoothDevice& device, std::string_view name) {
        return panes::bluetooth::read_flag(
            fixture.document(), panes::bluetooth::device_control_path(device.path, name));
    }
    bool called(std::string_view prefix) const {
        for (const std::string& call : backend->calls()) {
            if (call.starts_with(prefix)) return true;
        }
        return false;
    }

    std::string label_of(std::string_view id) { return testing::label_of(fixture, id); }
    bool shows_text(std::string_view text) { return testing::shows_text(fixture, text); }

    std::shared_ptr<FakeBluetoothBackend> backend;
    Starting starting;
    BluetoothPane* pane = nullptr;
    PaneFixture fixture;

  private:
    static PaneFixture::Maker maybe_scrolled(bool scrolled, PaneFixture::Maker make) {
        return scrolled ? in_scroll_view(std::move(make)) : make;
    }
    std::expected<void, std::string> start(JobSlot<panes::bluetooth::PairResult>& slot,
                                           panes::bluetooth::PairingJob job) {
        switch (starting) {
            case Starting::thread:
                return panes::bluetooth::start_pairing_job(slot, std::move(job));
            case Starting::inline_: {
                auto ticket = slot.begin();
                if (ticket) std::move(*ticket).publish(job());
                return {};
            }
            case Starting::refused:
                return std::unexpected(std::string(kThreadRefused));
            case Starting::dropped:
                slot.spawn([](JobTicket<panes::bluetooth::PairResult>, std::stop_token) {});
                return {};
        }
        return {};
    }
};

}  // namespace settings::testing
