#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirn::toolkit {

// The identity a widget type answers: `type_name` (full path) and `widget_name` (short name).
// These texts are what automation and snapshots see; keep them exactly.
struct WidgetIdentity {
    std::string_view type_name;
    std::string_view widget_name;
};

namespace identity {
inline constexpr WidgetIdentity kScrollable{"mirn_ui::widget::scrollable::Scrollable",
                                            "Scrollable"};
inline constexpr WidgetIdentity kTextInput{"mirn_ui::widget::text_input::TextInput", "TextInput"};
inline constexpr WidgetIdentity kProgressBar{"mirn_ui::widget::progress_bar::ProgressBar",
                                             "ProgressBar"};
inline constexpr WidgetIdentity kShortcutRecorder{
    "mirn_ui::widget::shortcut_recorder::ShortcutRecorder", "ShortcutRecorder"};
inline constexpr WidgetIdentity kQrWidget{"mirn_ui::widget::qr::QrWidget", "QrWidget"};
inline constexpr WidgetIdentity kRow{"mirn_ui::widget::row::Row", "Row"};
inline constexpr WidgetIdentity kCard{"mirn_ui::widget::card::Card", "Card"};
inline constexpr WidgetIdentity kIconWidget{"mirn_ui::widget::icon::IconWidget", "IconWidget"};
inline constexpr WidgetIdentity kText{"mirn_ui::widget::text::Text", "Text"};
inline constexpr WidgetIdentity kBadge{"mirn_ui::widget::badge::Badge", "Badge"};
inline constexpr WidgetIdentity kSparkline{"mirn_ui::widget::chart::Sparkline", "Sparkline"};
inline constexpr WidgetIdentity kButton{"mirn_ui::widget::button::Button", "Button"};
inline constexpr WidgetIdentity kColumn{"mirn_ui::widget::column::Column", "Column"};
inline constexpr WidgetIdentity kSlider{"mirn_ui::widget::slider::Slider", "Slider"};
inline constexpr WidgetIdentity kSpacer{"mirn_ui::widget::spacer::Spacer", "Spacer"};
inline constexpr WidgetIdentity kToggle{"mirn_ui::widget::toggle::Toggle", "Toggle"};
inline constexpr WidgetIdentity kDropdown{"mirn_ui::widget::dropdown::Dropdown", "Dropdown"};
inline constexpr WidgetIdentity kAppShell{"mirn_ui::widget::app_shell::AppShell", "AppShell"};
inline constexpr WidgetIdentity kContainer{"mirn_ui::widget::container::Container", "Container"};
inline constexpr WidgetIdentity kLazyColumn{"mirn_ui::widget::lazy_column::LazyColumn",
                                            "LazyColumn"};
}  // namespace identity

// Ids that controls answer when they were built without one.
inline constexpr std::string_view kTextInputDefaultId = "text_input";
inline constexpr std::string_view kDropdownDefaultId = "dropdown";
inline constexpr std::string_view kToggleDefaultId = "toggle";
inline constexpr std::string_view kSliderDefaultId = "slider";

// For types that keep an id text: the text, or `fallback` when it is empty.
std::string_view id_text_or(std::string_view id, std::string_view fallback);
// For types that keep an optional id: the id, even an empty one, or `fallback` when absent.
std::string_view optional_id_or(const std::optional<std::string>& id, std::string_view fallback);

}  // namespace mirn::toolkit
