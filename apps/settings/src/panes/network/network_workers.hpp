#pragma once

// The Network pane's short-lived workers and the channel they answer on: Wi-Fi joins, sharing a
// saved Wi-Fi profile, creating a mobile profile, unlocking a SIM and connecting to enterprise
// Wi-Fi. Each worker holds copies and shared handles only, never the pane, sends exactly one
// message, and wipes every secret it holds on every path.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "os_actions/dispatcher.hpp"
#include "os_actions/network/network.hpp"
#include "panes/kit/job_stream.hpp"
#include "panes/network/network_backends.hpp"
#include "secret/secret_string.hpp"

namespace settings::panes::network {

namespace job {
struct Named {
    std::string network;
    bool operator==(const Named&) const = default;
};
struct SavedProfile {
    bool operator==(const SavedProfile&) const = default;
};
struct MobileProfile {
    bool operator==(const MobileProfile&) const = default;
};
struct Sim {
    bool operator==(const Sim&) const = default;
};
struct EnterpriseWifi {
    bool operator==(const EnterpriseWifi&) const = default;
};
}  // namespace job

using NetworkJob =
    std::variant<job::Named, job::SavedProfile, job::MobileProfile, job::Sim, job::EnterpriseWifi>;

// What the person reads as the job's subject.
std::string job_label(const NetworkJob& job);

namespace outcome {
struct Failed {
    std::string error;
    bool operator==(const Failed&) const = default;
};
struct Connected {
    std::optional<std::string> note;
    bool operator==(const Connected&) const = default;
};
struct NeedsPassword {
    std::optional<std::string> reason;
    bool operator==(const NeedsPassword&) const = default;
};
struct Sealed {
    std::string name;
    bool operator==(const Sealed&) const = default;
};
struct Done {
    std::string text;
    bool operator==(const Done&) const = default;
};
}  // namespace outcome

using NetworkWorkerOutcome = std::variant<outcome::Failed, outcome::Connected,
                                          outcome::NeedsPassword, outcome::Sealed, outcome::Done>;

struct NetworkWorkerMessage {
    NetworkJob job;
    NetworkWorkerOutcome outcome;
    bool operator==(const NetworkWorkerMessage&) const = default;
};

// The road from the workers to the pane; a send after the pane is gone is dropped.
using WorkerChannel = JobChannel<NetworkWorkerMessage>;

// What a worker whose task stopped answers for its job.
NetworkWorkerMessage stopped_worker(NetworkJob job, const JobFailure& failure);

// Texts the workers send.
namespace worker_text {
inline constexpr std::string_view kUsedSealed = "Used the sealed password from your certified devices.";
inline constexpr std::string_view kPasswordSealed = "Password sealed for your certified devices.";
inline constexpr std::string_view kNotShared = "Password could not be shared: ";
inline constexpr std::string_view kInvalidReply =
    "Password could not be shared: the continuity service returned an invalid reply.";
inline constexpr std::string_view kInvalidLookup =
    "the Wi-Fi continuity service returned an invalid lookup reply";
inline constexpr std::string_view kInvalidProfileReply =
    "the Wi-Fi continuity service returned an invalid profile reply";
inline constexpr std::string_view kSharingOff = "Wi-Fi sharing is turned off in Devices & Sync";
inline constexpr std::string_view kNoSim = "No SIM is available";
inline constexpr std::string_view kSimUnlocked = "SIM unlocked.";
inline constexpr std::string_view kMobileCreated = "Mobile profile created.";
inline constexpr std::string_view kEnterpriseConnected = "Enterprise Wi-Fi connected.";
}  // namespace worker_text

struct ConnectRequest {
    std::string network;
    std::optional<mirn::secret::SecretString> passphrase;
    // Ask the continuity service for a sealed password first.
    bool use_sealed = false;
    std::uint8_t security = 0;
    // The device keeps a profile of this network: without a shared password to look up, it
    // joins with the secret the device keeps before asking for one.
    bool saved = false;
};

// Joins a network; may look a sealed password up first and seal a typed one after, both only
// while the person's continuity choices allow Wi-Fi sharing.
void network_connect_worker(ConnectRequest request, std::shared_ptr<ContinuityService> continuity,
                            ConsentReader consent,
                            std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher,
                            WorkerChannel sender);

void network_share_profile_worker(std::string profile, std::shared_ptr<ContinuityService> continuity,
                                  ConsentReader consent, WorkerChannel sender);

void mobile_profile_worker(WorkerChannel sender, std::string name, std::string apn);

void sim_unlock_worker(WorkerChannel sender, mirn::secret::SecretString pin,
                       std::optional<std::string> modem);

void enterprise_connect_worker(WorkerChannel sender, os_net::EnterpriseWifiConfiguration configuration,
                               mirn::secret::SecretString password);

}  // namespace settings::panes::network
