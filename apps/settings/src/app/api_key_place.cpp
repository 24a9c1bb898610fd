#include "app/api_key_place.hpp"

#include "log/log.hpp"
#include "model_gateway/api_keys.hpp"

namespace settings {

void move_api_keys_key_to_keyring() {
    const auto moved =
        mirn::model_gateway::move_key_to_keyring_in(mirn::model_gateway::default_key_dir());
    if (!moved) {
        mirn::log::warn("could not move the API keys' vault key to the Secret Service",
                        {{mirn::log::field::kError, moved.error().message}});
    }
}

}  // namespace settings
