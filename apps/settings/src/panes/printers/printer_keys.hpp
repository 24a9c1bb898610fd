#pragma once

// The control ids of the printers page, which are also the control-document entries its
// buttons set to true.

#include <string>
#include <string_view>
#include <vector>

namespace settings::panes::printers {

inline constexpr std::string_view kRefreshId = "settings.printers.refresh";
inline constexpr std::string_view kDiscoverId = "settings.printers.discover";

// Each ASCII letter in lower case, each ASCII digit as it is, every other byte "_".
std::string printer_key(std::string_view text);

// "settings.printers.{action}.{key}", for "default", "enabled" and "remove".
std::string printer_control_id(std::string_view action, std::string_view key);
// "settings.printers.confirm_remove.{key}".
std::string confirm_remove_id(std::string_view key);
// "settings.printers.cancel_remove.{key}".
std::string cancel_remove_id(std::string_view key);
// "settings.printers.job.{action}.{key}", for "cancel" and "retry".
std::string job_control_id(std::string_view action, std::string_view key);
// "settings.printers.add.{key}".
std::string add_printer_id(std::string_view key);

// The printer keys of `names`, in list order, made distinct: a key that an earlier name already
// has is suffixed "_2", "_3" ... (the first free one), so that two names never share a control.
std::vector<std::string> distinct_keys(const std::vector<std::string>& names);

}  // namespace settings::panes::printers
