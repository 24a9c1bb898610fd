#pragma once

// What the application hands a new pane. Every pane is made by a `make_pane(const PaneInputs&)`
// of its own namespace and takes only the entries it uses; a pane made without the
// application (a test, a benchmark) gets placeholders for what it leaves out.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "operation_state/operation_state.hpp"
#include "preferences/account_request.hpp"
#include "toolkit/local_state.hpp"

namespace settings::account_probe {
class AccountProber;
}

namespace settings::panes {

struct PaneInputs {
    std::optional<std::filesystem::path> accounts_dir;
    std::shared_ptr<const account_probe::AccountProber> prober;
    // The External Accounts pane's requests.
    std::optional<mirn::toolkit::LocalState<AccountRequest>> account_requests;
    // The Devices & Sync pane's requests; it never takes the general ones.
    std::optional<mirn::toolkit::LocalState<DeviceMeshRequest>> device_mesh_requests;
    // The operations handed to the pane that owns them, and where it reports their outcome.
    std::optional<mirn::toolkit::LocalState<OperationStatus>> operation_status;
    std::optional<mirn::toolkit::LocalState<OperationRequest>> operation_requests;
    // Agent Models only: where accelerator staging, which runs in a lane of its own, reports.
    std::optional<mirn::toolkit::LocalState<OperationStatus>> staging_status;
    // Agent Models only: what provider operations from outside have to tell its page.
    std::optional<mirn::toolkit::LocalState<std::optional<std::string>>> provider_notices;
    // Region & Formats only: the width its page may use, when the content area is laid out.
    std::optional<float> region_width;
};

}  // namespace settings::panes
