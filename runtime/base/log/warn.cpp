#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <memory>

#include "log/capture.hpp"
#include "log/line_format.hpp"
#include "log/log.hpp"

namespace mirn::log {
namespace {

spdlog::logger& stderr_logger() {
    // Not registered with spdlog's global registry, so no other logger can collide with it.
    // Never destroyed: a thread that outlives main (a service watch giving up as the process
    // ends) may still warn while static destructors run.
    static spdlog::logger* const logger = [] {
        auto* made = new spdlog::logger(std::string(kTarget),
                                        std::make_shared<spdlog::sinks::stderr_sink_mt>());
        made->set_pattern("[%Y-%m-%dT%H:%M:%S.%e%z] [%l] %v");
        made->set_level(spdlog::level::warn);
        made->flush_on(spdlog::level::warn);
        return made;
    }();
    return *logger;
}

}  // namespace

void warn(std::string_view message, std::initializer_list<Field> fields) noexcept {
    try {
        CapturedEvent event{std::string(kTarget),
                            std::string(message),
                            {},
                            detail::format_line(kTarget, message, fields)};
        stderr_logger().log(spdlog::level::warn, spdlog::string_view_t(event.line));
        event.fields.reserve(fields.size());
        for (const Field& f : fields) {
            event.fields.push_back(f);
            if (f.redacted) event.fields.back().value.clear();
        }
        CaptureForTesting::deliver(event);
    } catch (...) {
        // Logging must never take the caller down; the event is lost.
    }
}

}  // namespace mirn::log
