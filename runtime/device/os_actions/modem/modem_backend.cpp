#include "os_actions/modem/modem_backend.hpp"

#include "os_actions/device_backend.hpp"
#include "os_actions/modem/modem_manager.hpp"
#include "os_actions/modem/modem_simulated.hpp"

// Every modem operation goes to the backend chosen for the process: ModemManager on the
// system bus, or the simulated device when one was asked for.
namespace mirn::os_actions::modem {

const Backend& backend(Device device) {
    return backend_of<Backend>(device, {simulated::fill}, {system::fill});
}

std::expected<std::vector<MobileSim>, Error> list_mobile_sims() {
    return backend().list_mobile_sims();
}

std::expected<void, Error> unlock_mobile_sim_on(const std::string& modem,
                                                const mirn::secret::SecretString& pin) {
    return backend().unlock_mobile_sim_on(modem, pin);
}

}  // namespace mirn::os_actions::modem
