#include "os_actions/device_backend.hpp"
#include "os_actions/modem/modem.hpp"
#include "os_actions/modem/modem_manager.hpp"
#include "os_actions/modem/modem_simulated.hpp"

// Every modem operation goes to the backend chosen for the process: ModemManager on the
// system bus, or the simulated device when one was asked for.
namespace mirn::os_actions::modem {

std::expected<std::vector<MobileSim>, Error> list_mobile_sims() {
    if (simulated_device()) return simulated::list_mobile_sims();
    return system::list_mobile_sims();
}

std::expected<void, Error> unlock_mobile_sim_on(const std::string& modem,
                                                const mirn::secret::SecretString& pin) {
    if (simulated_device()) return simulated::unlock_mobile_sim_on(modem, pin);
    return system::unlock_mobile_sim_on(modem, pin);
}

}  // namespace mirn::os_actions::modem
