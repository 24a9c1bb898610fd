#pragma once

// What a print job's state reason says, in words: IPP and CUPS give keywords
// ("job-hold-until-specified"), which the page never shows as they are.

#include <optional>
#include <string>
#include <string_view>

namespace settings::panes::printers {

// The words for `keyword`; none for "none" and an empty keyword, which say nothing. A keyword
// this table does not know is spelled out from its parts ("job-fetchable" gives "Fetchable").
std::optional<std::string> job_reason_words(std::string_view keyword);

}  // namespace settings::panes::printers
