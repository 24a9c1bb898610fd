/*
 * Carries the printing code's IPP requests to the CUPS server and turns the replies into records
 * or errors. Server::open connects to the server the environment names, with no password prompts,
 * and registers give_up so that a stalled wait sets the flag timed_out_ points to; send and read
 * reset that flag before each call, so it speaks only of the current call. send goes through
 * cupsDoRequest, while read drives exchange, which sends the request, answers one authentication
 * challenge and reads the body through read_body within kReplyLimit and the deadline. answer and
 * failure_of map IPP and HTTP statuses to an Error kind and message. groups_of splits a reply into
 * name-to-attribute maps, and the text_of, integer_of and boolean_of family reads them with type
 * checks.
 */
#include "os_actions/printing/cups_server.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "bounded_text/bounded_text.hpp"

namespace mirn::os_actions::printing::cups {
namespace {

// The fixed texts the page shows; failure_of, Server::read and Server::answer choose among them,
// and the others carry the server's own quoted message.
constexpr const char* kTitle = "CUPS";
constexpr const char* kNotRunning = "CUPS is not running on this system";
constexpr const char* kNotAllowed = "CUPS did not allow this change for this user";
constexpr const char* kNoAnswer = "CUPS did not answer in time";
constexpr const char* kTooLong = "CUPS answered something it should not: more than 4 MiB";
constexpr const char* kUnreadable = "CUPS gave an answer this program does not understand";

// Asked for a password, answer none: this program has no terminal to ask on, and a change the
// server refuses without one says so on the page.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Called by libcups while it waits; 0 gives up.
int give_up(http_t*, void* flag) {
    *static_cast<bool*>(flag) = true;
    return 0;
}

// Every authentication or authorization refusal gives kNotAllowed without the server's text, and
// an unavailable service reads as not running. Other statuses keep the quoted message, e.g.
// IPP_STATUS_ERROR_NOT_POSSIBLE with "busy" gives Conflict and "CUPS reported: " plus the quoted
// "busy".
Error failure_of(ipp_status_t status, const std::string& message) {
    const std::string text =
        std::string(kTitle) + " reported: " + bounded_text::quoted_message(message);
    switch (status) {
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
            return {ErrorKind::Failed, kNotAllowed};
        case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
            return not_running();
        case IPP_STATUS_ERROR_NOT_FOUND:
            return {ErrorKind::NotFound, text};
        case IPP_STATUS_ERROR_NOT_POSSIBLE:
            return {ErrorKind::Conflict, text};
        case IPP_STATUS_ERROR_BAD_REQUEST:
        case IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES:
            return {ErrorKind::Invalid, text};
        default:
            return {ErrorKind::Failed, text};
    }
}

// ippGetString gives null for a missing index or a non-string value; that becomes an empty string
// here.
std::string string_value(ipp_attribute_t* attribute, int index) {
    const char* value = ippGetString(attribute, index, nullptr);
    return value == nullptr ? std::string() : std::string(value);
}

// Only string-valued tags count, so text_of on an integer attribute yields empty rather than
// reading a string out of a number.
bool holds_text(ipp_attribute_t* attribute) {
    switch (ippGetValueTag(attribute)) {
        case IPP_TAG_TEXT:
        case IPP_TAG_NAME:
        case IPP_TAG_KEYWORD:
        case IPP_TAG_URI:
        case IPP_TAG_MIMETYPE:
        case IPP_TAG_TEXTLANG:
        case IPP_TAG_NAMELANG:
        case IPP_TAG_CHARSET:
        case IPP_TAG_LANGUAGE:
            return true;
        default:
            return false;
    }
}

bool holds_integer(ipp_attribute_t* attribute) {
    const ipp_tag_t tag = ippGetValueTag(attribute);
    return tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM;
}

// The body of one reply as it arrives, for ippReadIO: read in blocks, up to kReplyLimit bytes
// and the deadline.
struct Body {
    http_t* http;
    std::chrono::steady_clock::time_point deadline;
    Stop stop = Stop::none;
    // taken counts every byte read off the connection so far; at and used are the read position
    // and fill level within block.
    std::size_t taken = 0;
    std::size_t at = 0;
    std::size_t used = 0;
    std::array<char, 32768> block{};
};

// ippReadIO's source: `bytes` bytes of the body, or -1 once it stops short.
ssize_t read_body(void* context, ipp_uchar_t* out, size_t bytes) {
    Body& body = *static_cast<Body*>(context);
    std::size_t given = 0;
    while (given < bytes) {
        // The block is used up: refill it, checking the byte limit before the clock, so a reply
        // that is both too long and late reports limit.
        if (body.at == body.used) {
            if (body.taken >= kReplyLimit) {
                body.stop = Stop::limit;
                return -1;
            }
            if (std::chrono::steady_clock::now() >= body.deadline) {
                body.stop = Stop::late;
                return -1;
            }
            // Never asks for more than the limit leaves, so taken stops exactly at kReplyLimit.
            // With 1000 bytes left, at most 1000 are read; if ippReadIO then wants more, the next
            // refill stops with Stop::limit.
            const std::size_t want = std::min(body.block.size(), kReplyLimit - body.taken);
            const ssize_t got = httpRead2(body.http, body.block.data(), want);
            // Zero is the peer closing and a negative count is a read error; both read as the
            // connection gone.
            if (got <= 0) {
                body.stop = Stop::closed;
                return -1;
            }
            body.at = 0;
            body.used = static_cast<std::size_t>(got);
            body.taken += body.used;
        }
        // Copies what this block still holds. A request larger than the block takes several
        // refills within the one call.
        const std::size_t step = std::min(bytes - given, body.used - body.at);
        std::memcpy(out + given, body.block.data() + body.at, step);
        body.at += step;
        given += step;
    }
    return static_cast<ssize_t>(given);
}

// The IPP status libcups gives a reply that was refused over HTTP.
ipp_status_t status_of(http_status_t status) {
    switch (status) {
        case HTTP_STATUS_UNAUTHORIZED:
            return IPP_STATUS_ERROR_NOT_AUTHENTICATED;
        case HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED:
            return IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
        case HTTP_STATUS_FORBIDDEN:
            return IPP_STATUS_ERROR_FORBIDDEN;
        case HTTP_STATUS_NOT_FOUND:
            return IPP_STATUS_ERROR_NOT_FOUND;
        case HTTP_STATUS_BAD_REQUEST:
            return IPP_STATUS_ERROR_BAD_REQUEST;
        case HTTP_STATUS_SERVICE_UNAVAILABLE:
            return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        default:
            return IPP_STATUS_ERROR_INTERNAL;
    }
}

// A missing name gives nullptr, which every accessor below reads as absent.
ipp_attribute_t* attribute_named(const Attributes& attributes, const std::string& name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : found->second;
}

}  // namespace

Error not_running() { return {ErrorKind::Unavailable, kNotRunning}; }

// Each request names the current user as its requester.
Ipp new_request(ipp_op_t operation) {
    Ipp request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

std::string printer_uri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    return uri;
}

std::string job_uri(int job) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", job);
    return uri;
}

std::expected<Server, Error> Server::open() {
    // libcups keeps what it read per thread; a worker reused by a later operation reads the
    // rule again, so the server the environment names now is the one asked.
    cupsSetServer(nullptr);
    cupsSetPasswordCB2(no_password, nullptr);
    const int limit_ms = static_cast<int>(std::chrono::milliseconds(kCallLimit).count());
    // Blocking connection whose connect timeout is kCallLimit in milliseconds; a failed connect
    // reads as CUPS not running.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                limit_ms, nullptr);
    if (http == nullptr) return std::unexpected(not_running());
    return Server(http);
}

// libcups calls give_up once a wait passes the timeout; it sets the flag and returns 0 to stop
// waiting, and the calls below check the flag afterwards.
Server::Server(http_t* http) : http_(http) {
    httpSetTimeout(http_.get(), static_cast<double>(kCallLimit.count()), give_up, timed_out_.get());
}

// cupsDoRequest takes ownership of the request, hence release; a null reply on failure is handled
// in answer through cupsLastError.
std::expected<Ipp, Error> Server::send(Ipp request, const char* resource, bool none_is_empty) {
    *timed_out_ = false;
    return answer(Ipp(cupsDoRequest(http_.get(), request.release(), resource)), none_is_empty);
}

// Sends the request by hand so the reply body can be bounded in bytes and time, which
// cupsDoRequest does not allow. It returns the HTTP status, any reply read and why reading
// stopped.
Exchange exchange(http_t* http, ipp_t* request, const char* resource,
                  std::chrono::steady_clock::time_point deadline, bool authenticate) {
    Body body{http, deadline};
    Exchange done;
    // As libcups asks: the request is sent once more after the server asked who is asking (the
    // local socket's own credentials answer that without a password).
    for (int round = 0; round < 2; ++round) {
        done.status = cupsSendRequest(http, request, resource, ippLength(request));
        if (done.status == HTTP_STATUS_CONTINUE || done.status == HTTP_STATUS_OK) {
            // Waits past the interim responses for the final status of the POST.
            do {
                done.status = httpUpdate(http);
            } while (done.status == HTTP_STATUS_CONTINUE);
        }
        if (done.status == HTTP_STATUS_OK) {
            done.reply.reset(ippNew());
            // Blocking read; IPP_STATE_DATA means the whole message arrived.
            if (ippReadIO(&body, read_body, 1, nullptr, done.reply.get()) != IPP_STATE_DATA) {
                // What is left of the reply is never read: the connection ends here.
                httpShutdown(http);
                // The parse failed although the source kept giving bytes: the reply itself is
                // malformed.
                done.stop = body.stop == Stop::none ? Stop::unreadable : body.stop;
            }
            break;
        }
        // Retries only once, only after a 401, and only when the caller allows credentials, so a
        // remote printer never gets them.
        if (done.status != HTTP_STATUS_UNAUTHORIZED || round > 0 || !authenticate) break;
        // Drops the 401 body before the credentials are sent and the connection is reopened.
        httpFlush(http);
        if (cupsDoAuthentication(http, "POST", resource) != 0 ||
            httpReconnect2(http, static_cast<int>(std::chrono::milliseconds(kCallLimit).count()),
                           nullptr) != 0) {
            // status_of maps this to the canceled-authentication status, which failure_of reports
            // as kNotAllowed.
            done.status = HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED;
            break;
        }
    }
    return done;
}

std::expected<Groups, Error> Server::read(Ipp request, ipp_tag_t group) {
    *timed_out_ = false;
    http_t* http = http_.get();
    Exchange done = exchange(http, request.get(), "/", deadline_, true);
    // An unreadable reply is reported before the timeout and closed-connection checks; a timed-out
    // or closed read sets its own stop instead.
    if (done.stop == Stop::unreadable)
        return std::unexpected(Error(ErrorKind::Failed, kUnreadable));
    if (*timed_out_ || done.stop == Stop::late) {
        return std::unexpected(Error(ErrorKind::Unavailable, kNoAnswer));
    }
    // The connection went away in the middle of the reply: the server stopped while it was asked.
    if (done.stop == Stop::closed || httpGetFd(http) < 0) return std::unexpected(not_running());
    const http_status_t status = done.status;
    // An HTTP 404 reads as an empty list, not an error.
    if (status == HTTP_STATUS_NOT_FOUND) return Groups{Ipp(ippNew()), {}};
    // A transport error: the system error text if there is one, else the HTTP status text.
    if (status == HTTP_STATUS_ERROR) {
        const int error = httpError(http);
        return std::unexpected(failure_of(IPP_STATUS_ERROR_INTERNAL,
                                          error != 0 ? std::strerror(error) : httpStatus(status)));
    }
    if (status != HTTP_STATUS_OK) {
        return std::unexpected(failure_of(status_of(status), httpStatus(status)));
    }
    // none_is_empty is set, so an IPP not-found status also gives an empty list.
    auto answered = answer(std::move(done.reply), true);
    if (!answered) return std::unexpected(std::move(answered.error()));
    // A cut reply's last group may be partial; groups_of drops it.
    const bool cut = done.stop == Stop::limit;
    std::vector<Attributes> groups = groups_of(answered->get(), group, cut);
    // A reply cut short is answered only when a whole list's worth arrived before the cut.
    if (cut && groups.size() < bounded_text::kListLimit) {
        return std::unexpected(Error(ErrorKind::Failed, kTooLong));
    }
    return Groups{std::move(*answered), std::move(groups)};
}

// The timeout is checked first, so a call cut off by give_up always reports kNoAnswer whatever the
// reply holds.
std::expected<Ipp, Error> Server::answer(Ipp reply, bool none_is_empty) {
    if (*timed_out_) {
        return std::unexpected(Error(ErrorKind::Unavailable, kNoAnswer));
    }
    // A null reply means the request failed in libcups; its last error stands in for the reply's
    // status.
    const ipp_status_t status = reply ? ippGetStatusCode(reply.get()) : cupsLastError();
    // Every status up to IPP_STATUS_OK_EVENTS_COMPLETE is a success; a success without a reply
    // yields an empty message so callers always get one.
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (!reply) return Ipp(ippNew());
        return reply;
    }
    if (none_is_empty && status == IPP_STATUS_ERROR_NOT_FOUND) return Ipp(ippNew());
    std::string message;
    if (reply) {
        ipp_attribute_t* said = ippFindAttribute(reply.get(), "status-message", IPP_TAG_TEXT);
        if (said != nullptr) message = string_value(said, 0);
    } else if (const char* last = cupsLastErrorString(); last != nullptr) {
        message = last;
    }
    // Falls back to the standard name of the status when neither the reply nor libcups said
    // anything.
    if (message.empty()) message = ippErrorString(status);
    // The connection itself went away: the server stopped while it was asked.
    if (!reply && httpGetFd(http_.get()) < 0) return std::unexpected(not_running());
    return std::unexpected(failure_of(status, message));
}

// Attributes of another group, or nameless separators, end the current group. Given operation
// attributes, then printer A, a separator and printer B, the result is two maps, A and B. Each map
// points into reply, so reply must outlive them, which is why read returns both together; a
// repeated name keeps its first attribute.
std::vector<Attributes> groups_of(ipp_t* reply, ipp_tag_t group, bool last_may_be_cut) {
    std::vector<Attributes> found;
    Attributes current;
    const auto close = [&] {
        if (!current.empty()) found.push_back(std::move(current));
        current.clear();
    };
    // A server may answer 100,000 queues or jobs: the first of a list's bound are taken.
    ipp_attribute_t* attribute = ippFirstAttribute(reply);
    for (; attribute != nullptr && found.size() < bounded_text::kListLimit;
         attribute = ippNextAttribute(reply)) {
        const char* name = ippGetName(attribute);
        if (ippGetGroupTag(attribute) != group || name == nullptr) {
            close();
            continue;
        }
        current.emplace(name, attribute);
    }
    // The loop ends at the list bound only after close has emptied current, so this adds only the
    // group running when the reply ended, unless that group may be cut.
    if (attribute != nullptr || !last_may_be_cut) close();
    return found;
}

std::string shown_text_of(const Attributes& attributes, const std::string& name) {
    return bounded_text::name_of(text_of(attributes, name));
}

std::string text_of(const Attributes& attributes, const std::string& name) {
    ipp_attribute_t* attribute = attribute_named(attributes, name);
    // Only the first value; absent, non-text and empty attributes all give the same empty string.
    if (attribute == nullptr || !holds_text(attribute) || ippGetCount(attribute) < 1) return {};
    return string_value(attribute, 0);
}

std::vector<std::string> texts_of(const Attributes& attributes, const std::string& name) {
    std::vector<std::string> values;
    ipp_attribute_t* attribute = attribute_named(attributes, name);
    if (attribute == nullptr || !holds_text(attribute)) return values;
    // At most kListLimit values, each passed through bounded_text::name_of.
    const int count = std::min(ippGetCount(attribute), static_cast<int>(bounded_text::kListLimit));
    for (int i = 0; i < count; ++i) {
        values.push_back(bounded_text::name_of(string_value(attribute, i)));
    }
    return values;
}

std::optional<int> integer_of(const Attributes& attributes, const std::string& name) {
    ipp_attribute_t* attribute = attribute_named(attributes, name);
    if (attribute == nullptr || !holds_integer(attribute) || ippGetCount(attribute) < 1) {
        return std::nullopt;
    }
    // ENUM counts as an integer, so printer-state and job-state are read here.
    return ippGetInteger(attribute, 0);
}

std::vector<int> integers_of(const Attributes& attributes, const std::string& name) {
    std::vector<int> values;
    ipp_attribute_t* attribute = attribute_named(attributes, name);
    if (attribute == nullptr || !holds_integer(attribute)) return values;
    for (int i = 0; i < ippGetCount(attribute); ++i) values.push_back(ippGetInteger(attribute, i));
    return values;
}

bool boolean_of(const Attributes& attributes, const std::string& name, bool fallback) {
    ipp_attribute_t* attribute = attribute_named(attributes, name);
    // The fallback answers both an absent attribute and one of another type.
    if (attribute == nullptr || ippGetValueTag(attribute) != IPP_TAG_BOOLEAN) return fallback;
    return ippGetBoolean(attribute, 0) != 0;
}

}  // namespace mirn::os_actions::printing::cups
