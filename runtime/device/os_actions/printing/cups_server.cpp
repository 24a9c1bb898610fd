#include "os_actions/printing/cups_server.hpp"

#include <sys/socket.h>

namespace mirn::os_actions::printing::cups {
namespace {

constexpr const char* kTitle = "CUPS";
constexpr const char* kNotRunning = "CUPS is not running on this system";
constexpr const char* kNotAllowed = "CUPS did not allow this change for this user";
constexpr const char* kNoAnswer = "CUPS did not answer in time";

// Asked for a password, answer none: this program has no terminal to ask on, and a change the
// server refuses without one says so on the page.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Called by libcups while it waits; 0 gives up.
int give_up(http_t*, void* flag) {
    *static_cast<bool*>(flag) = true;
    return 0;
}

Error failure_of(ipp_status_t status, const std::string& message) {
    const std::string text = std::string(kTitle) + " reported: " + message;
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

std::string string_value(ipp_attribute_t* attribute, int index) {
    const char* value = ippGetString(attribute, index, nullptr);
    return value == nullptr ? std::string() : std::string(value);
}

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

ipp_attribute_t* attribute_named(const Attributes& attributes, const std::string& name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : found->second;
}

}  // namespace

Error not_running() { return {ErrorKind::Unavailable, kNotRunning}; }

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
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                limit_ms, nullptr);
    if (http == nullptr) return std::unexpected(not_running());
    return Server(http);
}

Server::Server(http_t* http) : http_(http) {
    httpSetTimeout(http_.get(), static_cast<double>(kCallLimit.count()), give_up, timed_out_.get());
}

std::expected<Ipp, Error> Server::send(Ipp request, const char* resource, bool none_is_empty) {
    *timed_out_ = false;
    Ipp reply(cupsDoRequest(http_.get(), request.release(), resource));
    if (*timed_out_) {
        return std::unexpected(Error(ErrorKind::Unavailable, kNoAnswer));
    }
    const ipp_status_t status = reply ? ippGetStatusCode(reply.get()) : cupsLastError();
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
    if (message.empty()) message = ippErrorString(status);
    // The connection itself went away: the server stopped while it was asked.
    if (!reply && httpGetFd(http_.get()) < 0) return std::unexpected(not_running());
    return std::unexpected(failure_of(status, message));
}

std::vector<Attributes> groups_of(ipp_t* reply, ipp_tag_t group) {
    std::vector<Attributes> found;
    Attributes current;
    const auto close = [&] {
        if (!current.empty()) found.push_back(std::move(current));
        current.clear();
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(reply); attribute != nullptr;
         attribute = ippNextAttribute(reply)) {
        const char* name = ippGetName(attribute);
        if (ippGetGroupTag(attribute) != group || name == nullptr) {
            close();
            continue;
        }
        current.emplace(name, attribute);
    }
    close();
    return found;
}

std::string text_of(const Attributes& attributes, const std::string& name) {
    ipp_attribute_t* attribute = attribute_named(attributes, name);
    if (attribute == nullptr || !holds_text(attribute) || ippGetCount(attribute) < 1) return {};
    return string_value(attribute, 0);
}

std::vector<std::string> texts_of(const Attributes& attributes, const std::string& name) {
    std::vector<std::string> values;
    ipp_attribute_t* attribute = attribute_named(attributes, name);
    if (attribute == nullptr || !holds_text(attribute)) return values;
    for (int i = 0; i < ippGetCount(attribute); ++i) values.push_back(string_value(attribute, i));
    return values;
}

std::optional<int> integer_of(const Attributes& attributes, const std::string& name) {
    ipp_attribute_t* attribute = attribute_named(attributes, name);
    if (attribute == nullptr || !holds_integer(attribute) || ippGetCount(attribute) < 1) {
        return std::nullopt;
    }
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
    if (attribute == nullptr || ippGetValueTag(attribute) != IPP_TAG_BOOLEAN) return fallback;
    return ippGetBoolean(attribute, 0) != 0;
}

}  // namespace mirn::os_actions::printing::cups
