/*
 * Runs the Network pane's one-shot jobs off the UI thread: joining a Wi-Fi network, sharing a
 * saved Wi-Fi profile, creating a mobile profile, unlocking a SIM and joining enterprise Wi-Fi.
 * Each public worker works out one NetworkWorkerOutcome, tags it with its NetworkJob and sends it
 * once on its WorkerChannel as its last step. A Wi-Fi join may first ask the continuity service
 * for a sealed password, or fall back to the secret the device keeps, and after a join with a
 * typed password it may seal that password. Secret copies are cleared once their call returns,
 * before the message goes out.
 */
#include "panes/network/network_workers.hpp"

#include <utility>

#include "os_actions/error.hpp"
#include "os_actions/modem/modem.hpp"
#include "preferences/overloaded.hpp"

namespace settings::panes::network {

// A named join reads as its network's name, so two joins in flight stay apart; every other job has
// one fixed subject.
std::string job_label(const NetworkJob& job) {
    return std::visit(
        Overloaded{
            [](const job::Named& j) { return j.network; },
            [](const job::SavedProfile&) { return std::string("saved Wi-Fi profile"); },
            [](const job::MobileProfile&) { return std::string("mobile profile"); },
            [](const job::Sim&) { return std::string("SIM"); },
            [](const job::EnterpriseWifi&) { return std::string("enterprise Wi-Fi"); },
        },
        job);
}

// Keeps the job it is given, so the pane can match the answer to the job that stopped, and carries
// only the failure's text.
NetworkWorkerMessage stopped_worker(NetworkJob job, const JobFailure& failure) {
    return {std::move(job), outcome::Failed{failure.text}};
}

namespace {

// An empty reader counts as no consent; otherwise the choice is read at the moment of the call,
// not when the worker was started.
bool sharing_allowed(const ConsentReader& consent) {
    return consent && wifi_sharing_allowed(consent());
}

// A saved network joins with the secret the device keeps; where it keeps none, or the join is
// refused, the person is asked for the password as for any other network.
NetworkWorkerOutcome join_with_kept_secret(const std::string& network,
                                           mirn::os_actions::Dispatcher& dispatcher) {
    // No passphrase is passed, so the join rests only on what the device keeps.
    auto joined = dispatcher.connect_wifi(network, std::nullopt);
    if (joined) return outcome::Connected{};
    // Only a password missing or refused asks for one; any other failure is said as it is.
    if (joined.error().kind == mirn::os_actions::ErrorKind::Invalid) {
        // No reason is set here, so without_sealed can attach the reason the lookup gave.
        return outcome::NeedsPassword{};
    }
    return outcome::Failed{joined.error().message};
}

// Nothing sealed for this device (or no answer): a saved network still joins with what the
// device keeps, and only where that fails is the person asked, told why sharing did not help.
NetworkWorkerOutcome without_sealed(const ConnectRequest& request, std::optional<std::string> why,
                                    mirn::os_actions::Dispatcher& dispatcher) {
    // A network the device has no profile for has no kept secret to try, so the person is asked at
    // once, with the lookup's reason if there was one.
    if (!request.saved) return outcome::NeedsPassword{std::move(why)};
    NetworkWorkerOutcome kept = join_with_kept_secret(request.network, dispatcher);
    // The lookup's reason fills in only a bare NeedsPassword; a Connected or Failed from the kept
    // secret passes unchanged. For example, a failed lookup with text "timeout" followed by a
    // refused kept secret gives NeedsPassword{"timeout"}.
    if (auto* needs = std::get_if<outcome::NeedsPassword>(&kept); needs && !needs->reason) {
        needs->reason = std::move(why);
    }
    return kept;
}

NetworkWorkerOutcome after_lookup(const ConnectRequest& request,
                                  std::expected<ContinuityReply, std::string> reply,
                                  mirn::os_actions::Dispatcher& dispatcher) {
    // A lookup that got no reply at all is treated like an empty one, and its error text becomes
    // the reason shown.
    if (!reply) return without_sealed(request, reply.error(), dispatcher);
    return std::visit(
        Overloaded{
            [&](continuity::Found& found) -> NetworkWorkerOutcome {
                // The passphrase is moved out of the reply into the optional that connect_wifi
                // takes, then cleared right after the call, before any of the three returns.
                std::optional<mirn::secret::SecretString> passphrase(std::move(found.passphrase));
                auto joined = dispatcher.connect_wifi(request.network, passphrase);
                passphrase->clear();
                if (joined) return outcome::Connected{std::string(worker_text::kUsedSealed)};
                // A shared password gone stale leaves the one the device keeps to try.
                if (joined.error().kind == mirn::os_actions::ErrorKind::Invalid && request.saved) {
                    // Only a saved network gets this second try; an unsaved one with a refused
                    // shared password ends as a plain failure.
                    return join_with_kept_secret(request.network, dispatcher);
                }
                return outcome::Failed{joined.error().message};
            },
            [&](continuity::NotFound&) -> NetworkWorkerOutcome {
                return without_sealed(request, std::nullopt, dispatcher);
            },
            [&](continuity::Failed& failed) -> NetworkWorkerOutcome {
                return without_sealed(request, failed.text, dispatcher);
            },
            [](continuity::Sealed&) -> NetworkWorkerOutcome {
                // Sealed answers a Seal, not a Lookup, so it is taken as a malformed reply and the
                // person is asked to type the password.
                return outcome::NeedsPassword{std::string(worker_text::kInvalidLookup)};
            },
        },
        *reply);
}

// Gives the note attached to an already successful join: no reply can undo the join, it only
// changes what the person reads. Found and NotFound answer a lookup, not a seal, so both count as
// invalid, and Found's passphrase is cleared before it is dropped.
std::string seal_note(std::expected<ContinuityReply, std::string> reply) {
    if (!reply) return std::string(worker_text::kNotShared) + reply.error();
    return std::visit(
        Overloaded{
            [](continuity::Sealed&) { return std::string(worker_text::kPasswordSealed); },
            [](continuity::Failed& failed) {
                return std::string(worker_text::kNotShared) + failed.text;
            },
            [](continuity::Found& found) {
                found.passphrase.clear();
                return std::string(worker_text::kInvalidReply);
            },
            [](continuity::NotFound&) { return std::string(worker_text::kInvalidReply); },
        },
        *reply);
}

}  // namespace

void network_connect_worker(ConnectRequest request, std::shared_ptr<ContinuityService> continuity,
                            ConsentReader consent,
                            std::shared_ptr<mirn::os_actions::Dispatcher> dispatcher,
                            WorkerChannel sender) {
    // Every branch answers under this one subject, whatever path the join takes.
    const NetworkJob subject = job::Named{request.network};
    // Sharing needs a shareable network, a service and the person's consent, read now.
    const std::optional<continuity::NetworkClass> shareable = continuity_class(request.security);
    // All three must hold; a missing service or a security type continuity_class does not map both
    // turn sharing off, just as a refused consent does.
    const bool share = shareable.has_value() && continuity && sharing_allowed(consent);
    // A plain value: reading the optional where `share` already guards it trips a false
    // "may be used uninitialized" at -O2.
    const continuity::NetworkClass network_class = shareable.value_or(continuity::NetworkClass{});

    // Every branch below assigns result, so the default-built alternative never reaches the pane.
    NetworkWorkerOutcome result;
    if (request.use_sealed) {
        // Without sharing, a saved network tries the kept secret, while an unsaved one asks for
        // the password with no reason attached.
        if (!share && request.saved) {
            result = join_with_kept_secret(request.network, *dispatcher);
        } else if (!share) {
            result = outcome::NeedsPassword{};
        } else {
            result = after_lookup(
                request, continuity->call(continuity::Lookup{request.network, network_class}),
                *dispatcher);
        }
    } else {
        // A typed password, or none, goes straight to the join; sealing is tried only after the
        // join succeeded.
        auto joined = dispatcher->connect_wifi(request.network, request.passphrase);
        if (!joined) {
            result = outcome::Failed{joined.error().message};
        } else if (share && request.passphrase) {
            continuity::Seal seal{request.network, *request.passphrase, network_class};
            result = outcome::Connected{seal_note(continuity->call(seal))};
            // The seal's copy of the passphrase is cleared once the service has answered, whatever
            // note came back.
            seal.passphrase.clear();
        } else {
            result = outcome::Connected{};
        }
    }
    // The request's own copy is cleared on every path, including the sealed-lookup ones that never
    // used it.
    if (request.passphrase) request.passphrase->clear();
    sender.send({subject, std::move(result)});
}

void network_share_profile_worker(std::string profile,
                                  std::shared_ptr<ContinuityService> continuity,
                                  ConsentReader consent, WorkerChannel sender) {
    NetworkWorkerOutcome result;
    // A missing service and a refused consent read alike to the person, as sharing turned off.
    if (!continuity || !sharing_allowed(consent)) {
        result = outcome::Failed{std::string(worker_text::kSharingOff)};
    } else {
        auto reply = continuity->call(continuity::ShareProfile{std::move(profile)});
        if (!reply) {
            result = outcome::Failed{reply.error()};
        } else {
            // Only Sealed counts as success and carries the name the service gave back; Found and
            // NotFound answer a lookup, so they are failures here.
            result = std::visit(
                Overloaded{
                    [](continuity::Sealed& s) -> NetworkWorkerOutcome {
                        return outcome::Sealed{s.name};
                    },
                    [](continuity::Failed& f) -> NetworkWorkerOutcome {
                        return outcome::Failed{f.text};
                    },
                    [](continuity::Found& found) -> NetworkWorkerOutcome {
                        // The unexpected passphrase is wiped before the reply is dropped.
                        found.passphrase.clear();
                        return outcome::Failed{std::string(worker_text::kInvalidProfileReply)};
                    },
                    [](continuity::NotFound&) -> NetworkWorkerOutcome {
                        return outcome::Failed{std::string(worker_text::kInvalidProfileReply)};
                    },
                },
                *reply);
        }
    }
    sender.send({job::SavedProfile{}, std::move(result)});
}

void mobile_profile_worker(WorkerChannel sender, std::string name, std::string apn) {
    auto created = os_net::create_mobile_profile(name, apn);
    // Starts as success and is replaced only when the creation failed.
    NetworkWorkerOutcome result = outcome::Done{std::string(worker_text::kMobileCreated)};
    if (!created) result = outcome::Failed{created.error().message};
    sender.send({job::MobileProfile{}, std::move(result)});
}

void sim_unlock_worker(WorkerChannel sender, mirn::secret::SecretString pin,
                       std::optional<std::string> modem) {
    // Without a modem there is nothing to unlock, so the answer stays this failure and the PIN is
    // still cleared below.
    NetworkWorkerOutcome result = outcome::Failed{std::string(worker_text::kNoSim)};
    if (modem) {
        auto unlocked = mirn::os_actions::modem::unlock_mobile_sim_on(*modem, pin);
        result = unlocked
                     ? NetworkWorkerOutcome(outcome::Done{std::string(worker_text::kSimUnlocked)})
                     : NetworkWorkerOutcome(outcome::Failed{unlocked.error().message});
    }
    pin.clear();
    sender.send({job::Sim{}, std::move(result)});
}

void enterprise_connect_worker(WorkerChannel sender,
                               os_net::EnterpriseWifiConfiguration configuration,
                               mirn::secret::SecretString password) {
    auto connected = os_net::connect_enterprise_wifi(configuration, password);
    // Cleared as soon as the call returns, before the outcome is built, on both success and
    // failure.
    password.clear();
    NetworkWorkerOutcome result =
        connected
            ? NetworkWorkerOutcome(outcome::Done{std::string(worker_text::kEnterpriseConnected)})
            : NetworkWorkerOutcome(outcome::Failed{connected.error().message});
    sender.send({job::EnterpriseWifi{}, std::move(result)});
}

}  // namespace settings::panes::network
