/*
 * Builds a blocking libcurl client that sends one request and stops at the head of the final
 * response. ClientBuilder collects settings, and build() applies them to a single easy handle held
 * in Client::Handle, together with its error buffer and redirect choice. send_for_head reuses that
 * handle for each request: it builds a wiping header list, installs a header callback that aborts
 * the transfer at the blank line ending the final head, and turns libcurl's outcome into a status
 * or a quoted error text.
 */
#include "net/http_client.hpp"

#include <curl/curl.h>
#include <string.h>
#include <strings.h>

#include <array>
#include <cstring>
#include <string_view>

#include "bounded_text/bounded_text.hpp"
#include "net/curl_setup.hpp"

namespace mirn::net::http {

using mirn::secret::SecretString;

Request::Request(std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)) {}

Request& Request::header(std::string name, std::string value) {
    // A plain value is copied into a SecretString as well, so the header list treats all values
    // one way.
    headers_.push_back(Header{std::move(name), SecretString(value)});
    return *this;
}

Request& Request::sensitive_header(std::string name, SecretString value) {
    headers_.push_back(Header{std::move(name), std::move(value)});
    return *this;
}

Request& Request::body(std::string bytes) {
    body_ = std::move(bytes);
    return *this;
}

ClientBuilder& ClientBuilder::timeout(std::chrono::milliseconds limit) {
    timeout_ = limit;
    return *this;
}

ClientBuilder& ClientBuilder::connect_timeout(std::chrono::milliseconds limit) {
    connect_timeout_ = limit;
    return *this;
}

ClientBuilder& ClientBuilder::user_agent(std::string agent) {
    user_agent_ = std::move(agent);
    return *this;
}

ClientBuilder& ClientBuilder::redirects(RedirectPolicy policy) {
    redirects_ = policy;
    return *this;
}

ClientBuilder blocking_client(TrustRoots roots) { return ClientBuilder(std::move(roots)); }

struct Client::Handle {
    struct EasyFree {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    std::unique_ptr<CURL, EasyFree> easy;
    // libcurl writes its detailed message here through CURLOPT_ERRORBUFFER, so the buffer must
    // live as long as the handle.
    std::array<char, CURL_ERROR_SIZE> error{};
    // Copied into each request's HeadState so that the header callback knows whether a redirect
    // head will be followed.
    bool follows_redirects = false;
};

Client::Client(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

namespace {

// Sets one option; false when libcurl refuses it.
template <typename Value>
bool set(CURL* easy, CURLoption option, Value value) {
    // Callers chain these with && and stop at the first refused option.
    return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

long as_ms(std::chrono::milliseconds limit) { return static_cast<long>(limit.count()); }

// A header list whose texts are wiped before libcurl frees them.
class HeaderList {
  public:
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    // curl_slist_append keeps its own copy of each line, so that copy is wiped here before the
    // list is freed.
    ~HeaderList() {
        for (curl_slist* node = list_; node != nullptr; node = node->next) {
            explicit_bzero(node->data, std::strlen(node->data));
        }
        curl_slist_free_all(list_);
    }

    bool append(std::string_view name, const SecretString& value) {
        SecretString line(name);
        // An empty value is sent in libcurl's "Name;" form, which yields a header with nothing
        // after the colon; "X-Empty" with "" becomes "X-Empty;".
        line.append(value.empty() ? std::string_view(";") : std::string_view(": "));
        line.append(value.view());
        curl_slist* grown = curl_slist_append(list_, line.data());
        // On failure list_ is left as it was, and the nodes already appended are still wiped and
        // freed by the destructor.
        if (grown == nullptr) {
            return false;
        }
        list_ = grown;
        return true;
    }

    curl_slist* get() const { return list_; }

  private:
    curl_slist* list_ = nullptr;
};

// Per-request state read by on_header_line through CURLOPT_HEADERDATA; it lives on send_for_head's
// stack, and only for the duration of curl_easy_perform.
struct HeadState {
    CURL* easy = nullptr;
    bool follows_redirects = false;
    bool saw_location = false;  // in the response head being read
    bool complete = false;
};

bool is_followed_redirect(long status) {
    // Any other status counts as final, even with a Location header.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    // The size check comes first, so strncasecmp never reads past the end of text.
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Watches for the blank line that ends the final response head and stops the transfer there,
// so that no body byte is read. Interim (1xx) heads and redirects libcurl is about to follow
// are not final.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<HeadState*>(user);
    const std::string_view line(data, size * count);
    // A status line opens a new head, so a Location header seen in an earlier head does not carry
    // over.
    if (line.starts_with("HTTP/")) {
        state->saw_location = false;
    } else if (starts_with_ignoring_case(line, "location:")) {
        state->saw_location = true;
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &status);
        const bool redirected =
            state->follows_redirects && state->saw_location && is_followed_redirect(status);
        // Tracing a head sequence: a 100 status is below 200 and reading goes on; a 302 with
        // Location while redirects are followed is skipped; a 200 ends the transfer. A failed
        // getinfo leaves status at 0, which is not final.
        if (status >= 200 && !redirected) {
            state->complete = true;
            // Returning a count other than the line's size makes libcurl abort the transfer with
            // CURLE_WRITE_ERROR, so no body is read; complete marks this stop as intended.
            return 0;
        }
    }
    return size * count;
}

// Only a redirect's body, which libcurl reads before it follows, ever gets here.
size_t drop_body(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

std::expected<Client, std::string> ClientBuilder::build() const {
    // Runs before curl_easy_init, so the wiping allocators already cover the handle's own
    // allocations.
    detail::ensure_curl_initialised();
    auto handle = std::make_unique<Client::Handle>();
    handle->easy.reset(curl_easy_init());
    CURL* easy = handle->easy.get();
    if (easy == nullptr) {
        return std::unexpected(std::string("could not create an HTTP handle"));
    }
    // NOSIGNAL keeps libcurl from using signals for its timeouts. VERIFYHOST 2 requires the
    // certificate to match the host name.
    bool ok = set(easy, CURLOPT_NOSIGNAL, 1L) && set(easy, CURLOPT_PROTOCOLS_STR, "http,https") &&
              set(easy, CURLOPT_ERRORBUFFER, handle->error.data()) &&
              set(easy, CURLOPT_SSL_VERIFYPEER, 1L) && set(easy, CURLOPT_SSL_VERIFYHOST, 2L) &&
              // TLS 1.2 at least, whatever the system's OpenSSL security level allows.
              set(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (ok && roots_.ca_file) {
        // A null CAPATH leaves the named file as the only source of roots.
        ok = set(easy, CURLOPT_CAINFO, roots_.ca_file->c_str()) &&
             set(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    // A limit that was never set leaves libcurl's default in place.
    if (ok && timeout_) {
        ok = set(easy, CURLOPT_TIMEOUT_MS, as_ms(*timeout_));
    }
    if (ok && connect_timeout_) {
        ok = set(easy, CURLOPT_CONNECTTIMEOUT_MS, as_ms(*connect_timeout_));
    }
    if (ok && user_agent_) {
        ok = set(easy, CURLOPT_USERAGENT, user_agent_->c_str());
    }
    if (ok) {
        const bool follow = redirects_ == RedirectPolicy::follow;
        handle->follows_redirects = follow;
        // The redirect count and protocol limits are set only when following, and they keep every
        // hop on http or https.
        ok = set(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L) &&
             (!follow || (set(easy, CURLOPT_MAXREDIRS, 10L) &&
                          set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")));
    }
    if (!ok) {
        return std::unexpected(std::string("the HTTP client refused its settings"));
    }
    return Client(std::move(handle));
}

std::expected<ResponseHead, std::string> Client::send_for_head(const Request& request) {
    CURL* easy = handle_->easy.get();
    HeaderList headers;
    for (const Request::Header& header : request.headers()) {
        if (!headers.append(header.name, header.value)) {
            return std::unexpected(std::string("could not build the request headers"));
        }
    }
    HeadState state{easy, handle_->follows_redirects, false, false};
    // Cleared so that a message left by an earlier request on this handle is not reported for this
    // one.
    handle_->error[0] = '\0';
    bool ok = set(easy, CURLOPT_URL, request.url().c_str()) &&
              set(easy, CURLOPT_CUSTOMREQUEST, request.method().c_str()) &&
              set(easy, CURLOPT_HTTPHEADER, headers.get()) &&
              set(easy, CURLOPT_HEADERFUNCTION, on_header_line) &&
              set(easy, CURLOPT_HEADERDATA, &state) && set(easy, CURLOPT_WRITEFUNCTION, drop_body);
    if (ok && request.body()) {
        // POSTFIELDS points at the request's body without copying it, which is why the request has
        // to outlive perform; the explicit size lets bytes after a NUL be sent too.
        ok = set(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                 static_cast<curl_off_t>(request.body()->size())) &&
             set(easy, CURLOPT_POSTFIELDS, request.body()->data());
    } else if (ok) {
        // Returns a handle reused after an earlier request with a body to a bodiless request,
        // while CUSTOMREQUEST still supplies the method name.
        ok = set(easy, CURLOPT_HTTPGET, 1L);
    }
    if (!ok) {
        return std::unexpected(std::string("the HTTP client refused the request"));
    }
    const CURLcode result = curl_easy_perform(easy);
    // The list dies with this call; libcurl must not keep a pointer to it.
    set(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    // Checked before result, because the intended abort at the head ends perform with an error
    // code.
    if (state.complete) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return ResponseHead{static_cast<int>(status)};
    }
    if (result == CURLE_OK) {
        // A response without a final head cannot happen over HTTP; report it plainly.
        return std::unexpected(std::string("the server sent no response head"));
    }
    // libcurl's words name its own routines and OpenSSL's codes: said as a page says them.
    if (handle_->error[0] != '\0') {
        // The error buffer is preferred to the generic curl_easy_strerror text when libcurl filled
        // it.
        return std::unexpected(bounded_text::quoted_message(handle_->error.data()));
    }
    return std::unexpected(bounded_text::quoted_message(curl_easy_strerror(result)));
}

}  // namespace mirn::net::http
