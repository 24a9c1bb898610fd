#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "account_probe/account_prober.hpp"
#include "commands/account_request.hpp"
#include "executor/operation_state.hpp"
#include "sidebar/section.hpp"
#include "toolkit-bindings/local_state.hpp"
#include "toolkit-bindings/widget.hpp"

namespace settings {

// What the application hands a new pane: the shared cells and what the section's width rules
// give. Each pane takes only the entries its row of the pane table names.
struct PaneInputs {
    std::optional<std::filesystem::path> accounts_dir;
    std::shared_ptr<const account_probe::AccountProber> prober;
    // The External Accounts pane's requests.
    std::optional<toolkit::LocalState<AccountRequest>> account_requests;
    // The Devices & Sync pane's requests; it never takes the general ones.
    std::optional<toolkit::LocalState<DeviceMeshRequest>> device_mesh_requests;
    // The operations handed to the pane that owns them, and where it reports their outcome.
    std::optional<toolkit::LocalState<OperationStatus>> operation_status;
    std::optional<toolkit::LocalState<OperationRequest>> operation_requests;
    // Region & Formats only: the width its page may use, when the content area is laid out.
    std::optional<float> region_width;
};

// The line a section shows while its pane is not part of this build.
inline constexpr std::string_view kSectionUnavailable =
    "This section is not available in this build.";

// A fresh pane (or plain page) for the section, made anew at every call: nothing is cached.
// The one table of which constructor each section uses and which cells it is handed.
toolkit::WidgetBox make_section_pane(Section section, const PaneInputs& inputs);

}  // namespace settings
