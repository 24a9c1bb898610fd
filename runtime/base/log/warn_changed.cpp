#include "log/warn_changed.hpp"

#include <map>
#include <mutex>
#include <string>

#include "log/log.hpp"

namespace mirn::log {

void warn_when_changed(std::string_view message, std::string_view detail) noexcept {
    // Never destroyed: a worker may still fail while the process exits.
    static std::mutex& lock = *new std::mutex;
    static auto& last = *new std::map<std::string, std::string, std::less<>>;
    try {
        {
            const std::scoped_lock held(lock);
            const auto found = last.find(message);
            if (found != last.end() && found->second == detail) return;
            last.insert_or_assign(std::string(message), std::string(detail));
        }
        warn(message, {Field{field::kError, detail}});
    } catch (...) {
        // As warn: the event is lost, the caller carries on.
    }
}

}  // namespace mirn::log
