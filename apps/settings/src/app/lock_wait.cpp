/*
 * Turns the lock-wait environment variable into the deferred-save patience, or leaves the default
 * patience in place.
 */
#include "app/lock_wait.hpp"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "settings_store/deferred_saves.hpp"

namespace settings {

void apply_lock_wait_from_environment() {
    const char* text = std::getenv(kLockWaitVariable);
    if (text == nullptr) return;
    const std::string_view value(text);
    long milliseconds = 0;
    const auto [end, error] =
        std::from_chars(value.data(), value.data() + value.size(), milliseconds);
    // Refused: any parse error, trailing text ("50ms" stops parsing before "ms"), a negative count
    // or one above the default patience.
    if (error != std::errc() || end != value.data() + value.size() || milliseconds < 0 ||
        milliseconds > mirn::settings_store::kDeferredSavePatience.count()) {
        return;
    }
    mirn::settings_store::set_deferred_save_patience(std::chrono::milliseconds(milliseconds));
}

}  // namespace settings
