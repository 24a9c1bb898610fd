#pragma once

// The texts of the printers page that depend on a queue or a job.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panes/printers/printer_backend.hpp"

namespace settings::panes::printers {

std::string_view queue_state_label(std::uint8_t state);
// The badge tone of a queue state: the state with every bit but 2 cleared.
std::uint8_t queue_state_tone(std::uint8_t state);
// "Default · accepting jobs", or "{Default|Configured} · {message or first reason}" ...
std::string queue_detail_line(const PrintQueue& queue);
std::string queue_supplies_line(const PrintQueue& queue);

std::string_view job_state_label(const std::optional<std::uint8_t>& state);

enum class JobButton : std::uint8_t { retry, cancel };
// The buttons a job offers, in order.
std::vector<JobButton> job_buttons(const std::optional<std::uint8_t>& state);

// What a search for nearby printers the person pressed for found, said by its button: `again`
// when it found what the search before it found, so that a search pressed once more is heard
// to have run.
std::string search_found_words(std::size_t found, bool again);
std::string search_failed_words(std::string_view why, bool again);

// "{id} → {printer}".
std::string job_title_line(const PrintJob& job);
// "{title} · {size} · {user}".
std::string job_detail_line(const PrintJob& job);
// "{state} · {progress}{ · first reason, in words}".
std::string job_progress_line(const PrintJob& job);

}  // namespace settings::panes::printers
