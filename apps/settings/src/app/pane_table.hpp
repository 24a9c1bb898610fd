#pragma once

// The one table of the sections' panes: for each section, how its pane is made and with which
// cells, the deep-link item prefixes it answers for, its preference id, the widest its column
// may grow, the catalogue of actions and items its resource carries, and the operation types
// its pane owns. Adding a pane is one folder under panes/ and one row here.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "panes/kit/pane_inputs.hpp"
#include "panes/kit/pane_operation.hpp"
#include "resources/resource_tree.hpp"
#include "sidebar/section.hpp"
#include "toolkit/widget.hpp"

namespace settings {

// What the application hands a new pane; each pane takes only the entries it uses.
using panes::PaneInputs;

// A fresh pane (or plain page) for the section, made anew at every call.
using PaneConstructor = mirn::toolkit::WidgetBox (*)(const PaneInputs& inputs);

struct PaneRow {
    Section section;
    // None while the section's pane is not part of this build: the section shows a line
    // saying so.
    PaneConstructor make = nullptr;
    // Item resource ids that start with one of these belong to the section.
    std::span<const std::string_view> item_prefixes{};
    // The widest the section's column may grow; none where it fills the width.
    std::optional<double> max_width{};
    // The section's own actions and item resources, after "open"; none: "open" only.
    actions::SectionCatalogue catalogue = nullptr;
    // Starts reading, off the UI thread, the service list the catalogue shows; none where the
    // catalogue asks no service.
    void (*start_listing)() = nullptr;
    // The operation types the section's pane owns, which the device-local executor runs.
    std::span<const PaneOperation> (*operations)() = nullptr;
};

// The line a section shows while its pane is not part of this build.
inline constexpr std::string_view kSectionUnavailable =
    "This section is not available in this build.";

// Every row, in sidebar order.
std::span<const PaneRow> pane_table();
const PaneRow& pane_row(Section section);

// The section's pane made with the cells its row asks for, or the unavailable line.
mirn::toolkit::WidgetBox make_section_pane(Section section, const PaneInputs& inputs);

// Starts every section's listing load, so the catalogues have items soon after start.
void start_catalogue_listings();

// The catalogue of a section, for the resource tree.
actions::SectionCatalogue section_catalogue(Section section);

// Every operation type the rows list, with the section that owns it, for the executor.
std::span<const OwnedOperation> pane_operations();

}  // namespace settings
