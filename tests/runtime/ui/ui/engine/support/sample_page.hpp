#pragma once

#include <memory>

#include "ui/widget/app_shell.hpp"
#include "ui/widget/badge.hpp"
#include "ui/widget/card.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/container.hpp"
#include "ui/widget/progress_bar.hpp"
#include "ui/widget/qr.hpp"
#include "ui/widget/scrollable.hpp"
#include "ui/widget/text.hpp"

// A settings page of the shape the panes build, shared by the page tests and the benchmarks.
namespace mirn::ui::sample {

inline constexpr double kControlSlot = 220.0;
inline constexpr double kPagePadding = 24.0;
inline constexpr double kPageMaxWidth = 1040.0;
inline constexpr const char* kLongNote =
    "Devices on this network can see each other. Turn sharing off on public networks such as "
    "cafés and airports, where you do not know the other people connected.";

// The widgets whose rectangles the tests check, owned by the page.
struct Handles {
    widget::AppShell* shell = nullptr;
    widget::Scrollable* content_scroll = nullptr;
    widget::Column* page = nullptr;
    widget::Card* first_card = nullptr;
    widget::Card* second_card = nullptr;
    widget::Container* control_slot = nullptr;
    widget::Text* wrapped_note = nullptr;
    widget::Badge* badge = nullptr;
    widget::ProgressBar* progress = nullptr;
    widget::QrWidget* qr = nullptr;
    mirn::toolkit::Widget* sparkline = nullptr;
};

// The page: a column of two cards (rows, a badge, a progress bar, a QR code, a sparkline and
// wrapped text) in a scroll view, inside the shell beside a navigation list of `nav_rows` rows.
std::unique_ptr<widget::AppShell> page(Handles& handles, int nav_rows = 22);

// The navigation list alone: `rows` rows of an icon and a title in a scroll view.
std::unique_ptr<mirn::toolkit::Widget> navigation(int rows);

}  // namespace mirn::ui::sample
