#include "app/api_key_place.hpp"

#include "log/log.hpp"
#include "model_gateway/api_keys.hpp"
#include "rt/app.hpp"

namespace settings {

void start_moving_api_keys_key_to_keyring() {
    // The Secret Service may take seconds to answer, or never answer: the start does not wait
    // for it. The runtime owns the thread and joins it at exit.
    static_cast<void>(mirn::rt::app::app().spawn_blocking([] {
        const auto moved =
            mirn::model_gateway::move_key_to_keyring_in(mirn::model_gateway::default_key_dir());
        if (!moved) {
            mirn::log::warn("could not move the API keys' vault key to the Secret Service",
                            {{mirn::log::field::kError, moved.error().message}});
        }
    }));
}

}  // namespace settings
