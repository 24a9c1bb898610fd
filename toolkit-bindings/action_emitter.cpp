#include "toolkit-bindings/action_emitter.hpp"

#include <spdlog/spdlog.h>

namespace toolkit::detail {

void warn_backlog_eviction() {
    spdlog::warn("control invocation backlog full; evicting oldest intent");
}

}  // namespace toolkit::detail
