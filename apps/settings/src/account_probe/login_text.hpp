#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace settings::account_probe {

// `text` without leading and trailing Unicode white space. Bytes that are not UTF-8 are kept.
std::string_view trim_white_space(std::string_view text);

// Refuses a login name or secret that contains a control character (U+0000 to U+001F and
// U+007F to U+009F) with "login contains unsupported control characters".
std::expected<void, std::string> check_login_text(std::string_view text);

}  // namespace settings::account_probe
