/*
 * Checks an IMAP account by signing in over implicit TLS. probe_imap_credentials validates and
 * trims the inputs offline. imap_probe then walks through resolution, TCP connection, TLS
 * handshake and greeting, mapping each failure to its own text. sign_in sends LOGIN and reads
 * lines until the tagged answer arrives, and log_out runs only after a successful sign-in. Each
 * network step gets a fresh step_limit, so the whole check can take several times that limit.
 */
#include "account_probe/imap_probe.hpp"

#include <fmt/format.h>

#include <string_view>

#include "account_probe/imap_protocol.hpp"
#include "account_probe/imap_reader.hpp"
#include "account_probe/login_text.hpp"
#include "account_probe/probe_messages.hpp"
#include "net/resolve.hpp"
#include "net/tcp_connect.hpp"
#include "net/tls_stream.hpp"

namespace settings::account_probe {
namespace {

using mirn::net::Deadline;
using mirn::secret::SecretString;

// Fixed tags are enough because each connection sends exactly two tagged commands, LOGIN and then
// LOGOUT, and answers are matched by tag.
constexpr std::string_view kLoginTag = "A1";
constexpr std::string_view kLogoutTag = "A2";

std::unexpected<std::string> imap_failure(std::string_view text) {
    return std::unexpected(std::string(text));
}

// Sends LOGIN and waits for its tagged answer.
ProbeOutcome sign_in(mirn::net::TlsStream& stream, imap::ResponseReader& reader,
                     std::string_view login_name, const SecretString& secret, Deadline deadline) {
    const auto command = imap::login_command(kLoginTag, login_name, secret);
    // A missing command means the name or secret could not be written into a LOGIN line, and the
    // reported text blames control characters.
    if (!command) {
        return imap_failure(messages::kLoginControlCharacters);
    }
    if (auto sent = stream.write_all(command->view(), deadline); !sent) {
        // A write that times out reads as no answer; every other write failure is reported as a
        // closed connection.
        return imap_failure(sent.error() == mirn::net::TlsError::timed_out
                                ? messages::kImapNoAnswer
                                : messages::kImapClosed);
    }
    // Untagged lines are skipped until the line tagged A1 arrives. One deadline covers the write
    // and every read.
    while (true) {
        const auto line = reader.read_line(deadline);
        if (!line) {
            return imap_failure(line.error() == imap::ReadFailure::timed_out ? messages::kImapNoAnswer
                                                                        : messages::kImapClosed);
        }
        switch (imap::classify_response(*line, kLoginTag)) {
            case imap::Response::untagged:
                continue;
            case imap::Response::tagged_ok:
                return std::string(messages::kImapSucceeded);
            case imap::Response::tagged_no:
            case imap::Response::tagged_bad:
                return imap_failure(messages::kImapRejected);
            // A continuation request or an unreadable line after LOGIN ends the check as a closed
            // connection.
            case imap::Response::continuation:
            case imap::Response::unparsable:
                return imap_failure(messages::kImapClosed);
        }
    }
}

// Says goodbye; whatever happens is of no interest any more.
void log_out(mirn::net::TlsStream& stream, imap::ResponseReader& reader, Deadline deadline) {
    const std::string command = fmt::format("{} LOGOUT\r\n", kLogoutTag);
    // Failures are ignored because the outcome is already decided. Reading stops at an error or at
    // the first line that is not untagged.
    if (!stream.write_all(command, deadline)) {
        return;
    }
    while (true) {
        const auto line = reader.read_line(deadline);
        if (!line || imap::classify_response(*line, kLogoutTag) != imap::Response::untagged) {
            return;
        }
    }
}

}  // namespace

ProbeOutcome probe_imap_credentials(const ImapTarget& target, const SecretString& secret,
                                    const ProbeSettings& settings) {
    // The empty test runs before trimming, so a secret made only of white space passes here and
    // reaches check_login_text as empty text.
    if (secret.empty()) {
        return imap_failure(messages::kNoSavedPassword);
    }
    const std::string_view login_name = trim_white_space(target.login_name);
    const SecretString trimmed_secret(trim_white_space(secret.view()));
    if (auto checked = check_login_text(login_name); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    if (auto checked = check_login_text(trimmed_secret.view()); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    const auto tls = mirn::net::client_config_with_roots(settings.roots);
    if (!tls) {
        return imap_failure(messages::kTlsSetupFailed);
    }
    const auto server_name = mirn::net::parse_server_name(target.host);
    if (!server_name) {
        return imap_failure(messages::kInvalidImapServerName);
    }
    // The copy carries the trimmed login name; the host and port stay as passed.
    ImapTarget trimmed_target = target;
    trimmed_target.login_name = std::string(login_name);
    return imap_probe(trimmed_target, *server_name, *tls, trimmed_secret, settings.step_limit);
}

ProbeOutcome imap_probe(const ImapTarget& target, const mirn::net::ServerName& server_name,
                        const mirn::net::TlsClientConfig& tls, const SecretString& secret,
                        std::chrono::milliseconds step_limit) {
    // Resolution takes the step limit itself rather than a deadline, and its no_thread case is
    // reported as the probe failing to start.
    const auto addresses = mirn::net::resolve(target.host, target.port, step_limit);
    if (!addresses) {
        switch (addresses.error()) {
            case mirn::net::ResolveError::timed_out:
                return imap_failure(messages::kResolutionTimedOut);
            case mirn::net::ResolveError::failed:
                return imap_failure(messages::kResolutionFailed);
            case mirn::net::ResolveError::no_address:
                return imap_failure(messages::kResolutionEmpty);
            case mirn::net::ResolveError::no_thread:
                return imap_failure(messages::kImapProbeStartFailed);
        }
    }

    // Each later step gets a deadline that starts when the step starts, so a slow connection does
    // not use up the handshake's time.
    auto socket = mirn::net::connect_any(*addresses, Deadline::after(step_limit));
    if (!socket) {
        return std::unexpected(fmt::format(fmt::runtime(messages::kUnreachableFormat), target.host,
                                           target.port, socket.error()));
    }

    auto stream = mirn::net::TlsStream::connect(std::move(*socket), tls, server_name,
                                                Deadline::after(step_limit));
    if (!stream) {
        return imap_failure(stream.error() == mirn::net::TlsError::timed_out
                                ? messages::kImapNoAnswer
                                : messages::kTlsHandshakeFailed);
    }

    imap::ResponseReader reader(*stream);
    const auto greeting = reader.read_line(Deadline::after(step_limit));
    if (!greeting) {
        switch (greeting.error()) {
            case imap::ReadFailure::timed_out:
                return imap_failure(messages::kGreetingTimedOut);
            case imap::ReadFailure::closed:
                return imap_failure(messages::kImapClosed);
            case imap::ReadFailure::failed:
                return imap_failure(messages::kInvalidGreeting);
        }
    }
    // A greeting that was read but is not OK gets the invalid-greeting text, as does a read that
    // failed for reasons other than timeout or closure.
    if (!imap::is_ok_greeting(*greeting)) {
        return imap_failure(messages::kInvalidGreeting);
    }

    ProbeOutcome signed_in =
        sign_in(*stream, reader, target.login_name, secret, Deadline::after(step_limit));
    // LOGOUT follows only an accepted LOGIN; after a rejection nothing more is sent.
    if (signed_in) {
        log_out(*stream, reader, Deadline::after(step_limit));
    }
    return signed_in;
}

}  // namespace settings::account_probe
