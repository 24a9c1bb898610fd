#pragma once

// The text the person typed into the providers card, kept apart from the page so that it
// survives a rebuild of the view. Shared with the card's button handlers, hence the locks.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "secret/secret_buffer.hpp"
#include "toolkit/local_state.hpp"

namespace settings::panes::agent_models {

struct ProviderFields {
    mirn::toolkit::LocalState<std::string> name;
    mirn::toolkit::LocalState<std::string> endpoint;
    mirn::toolkit::LocalState<std::string> model;
    // Why the endpoint last saved was refused, shown beside its field; none once one is taken.
    mirn::toolkit::LocalState<std::optional<std::string>> endpoint_refusal;
};

class ProviderBuffers {
  public:
    // The provider's fields, made from these stored texts on first use. A field follows the
    // store afterwards (a change made through automation, say) unless the person has typed
    // into it since: then what they typed stays until they save or leave it.
    ProviderFields fields(std::string_view provider_id, std::string_view name,
                          std::string_view endpoint, std::string_view model);
    // The provider's fields as they stand, without following the store; none when the card
    // never showed them.
    std::optional<ProviderFields> shown_fields(std::string_view provider_id);
    // The provider's API key buffer, made empty on first use.
    mirn::secret::SecretBuffer api_key(std::string_view provider_id);
    // Zero-fills every API key buffer.
    void wipe_api_keys();

  private:
    // A provider's fields with the stored texts they last showed.
    struct Kept {
        ProviderFields fields;
        std::string stored_name;
        std::string stored_endpoint;
        std::string stored_model;
    };

    std::mutex lock_;
    std::map<std::string, Kept, std::less<>> fields_;
    std::map<std::string, mirn::secret::SecretBuffer, std::less<>> api_keys_;
};

}  // namespace settings::panes::agent_models
