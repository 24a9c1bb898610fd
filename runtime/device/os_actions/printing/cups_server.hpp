#pragma once

// For the CUPS files of os_actions only: one operation's conversation with the CUPS server.
// Each operation connects on its own (libcups keeps its settings per thread, and operations run
// on whichever worker called them), to the server libcups's own rule names, read again for every
// operation: CUPS_SERVER, else client.conf, else the local socket. Connecting and every answer
// wait at most the time limit, and nothing ever asks for a password on a terminal.

#include <cups/cups.h>

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os_actions/error.hpp"

namespace mirn::os_actions::printing::cups {

inline constexpr std::chrono::seconds kCallLimit{5};
// The longest one operation's whole conversation with the server lasts.
inline constexpr std::chrono::seconds kConversationLimit{2 * kCallLimit};
// The most of one read's reply taken in: 256 queues with every text CUPS keeps at its longest
// come to less than a megabyte. What a server sends beyond it is not read.
inline constexpr std::size_t kReplyLimit = 4 << 20;

struct IppFree {
    void operator()(ipp_t* ipp) const noexcept { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// "CUPS is not running on this system".
Error not_running();

// A request of `operation` naming this process's user, as every request to CUPS should.
Ipp new_request(ipp_op_t operation);
// The URIs the server knows its own queues and jobs by.
std::string printer_uri(const std::string& queue);
std::string job_uri(int job);

// The attributes of one group of a reply (one queue, one job), by name.
using Attributes = std::map<std::string, ipp_attribute_t*>;

// What a read answered: the reply, and its first bounded_text::kListLimit groups of the kind
// asked for (queues, jobs), which point into it.
struct Groups {
    Ipp reply;
    std::vector<Attributes> groups;
};

// Why a reply's reading stopped short: not at all, at kReplyLimit, at the deadline, the
// connection closed, or a reply that does not read as IPP.
enum class Stop { none, limit, late, closed, unreadable };

// One request and the reply as far as it was read.
struct Exchange {
    Ipp reply;  // what arrived, when the server answered OK
    http_status_t status = HTTP_STATUS_ERROR;
    Stop stop = Stop::none;
};

// Sends `request` over `http` to `resource` and reads the reply as it arrives, up to kReplyLimit
// bytes and until `deadline`; a reply that stops short leaves the connection shut, the rest never
// read. With `authenticate`, a server asking who is asking is answered once as libcups answers
// it (the local socket's own credentials, never a password).
Exchange exchange(http_t* http, ipp_t* request, const char* resource,
                  std::chrono::steady_clock::time_point deadline, bool authenticate);

class Server {
  public:
    static std::expected<Server, Error> open();

    // Sends `request` to `resource` ("/", "/admin/", "/jobs/") and answers the server's reply,
    // or the failure it reported. With `none_is_empty`, "not found" answers an empty reply: the
    // list reads of a server without queues or jobs.
    std::expected<Ipp, Error> send(Ipp request, const char* resource, bool none_is_empty = false);
    // Sends the read `request` to "/" and answers its groups of `group`; "not found" answers
    // none. The reply is read as it arrives, up to kReplyLimit bytes and within the
    // conversation's limit: a server sending more is answered with the groups that arrived
    // whole once a list's bound of them did, and otherwise with a failure.
    std::expected<Groups, Error> read(Ipp request, ipp_tag_t group);

  private:
    struct Close {
        void operator()(http_t* http) const noexcept { httpClose(http); }
    };
    explicit Server(http_t* http);
    // `reply`, or the failure it (or, without one, libcups) reported.
    std::expected<Ipp, Error> answer(Ipp reply, bool none_is_empty);

    std::unique_ptr<http_t, Close> http_;
    // Set by libcups's timeout callback, so a reply that never came reads as one.
    std::unique_ptr<bool> timed_out_ = std::make_unique<bool>(false);
    std::chrono::steady_clock::time_point deadline_ =
        std::chrono::steady_clock::now() + kConversationLimit;
};

// The first bounded_text::kListLimit groups of `group` in `reply`. With `last_may_be_cut` (a
// reply whose reading stopped short), a group the reply ends in is left out.
std::vector<Attributes> groups_of(ipp_t* reply, ipp_tag_t group, bool last_may_be_cut = false);

std::string text_of(const Attributes& attributes, const std::string& name);
// A text that is only shown, cut to a name's length (bounded_text::name_of).
std::string shown_text_of(const Attributes& attributes, const std::string& name);
// The first bounded_text::kListLimit values, each cut to a name's length.
std::vector<std::string> texts_of(const Attributes& attributes, const std::string& name);
std::optional<int> integer_of(const Attributes& attributes, const std::string& name);
std::vector<int> integers_of(const Attributes& attributes, const std::string& name);
bool boolean_of(const Attributes& attributes, const std::string& name, bool fallback);

// Runs `fn(Server&) -> std::expected<T, Error>` on a fresh connection.
template <class F>
auto with_server(F&& fn) -> std::invoke_result_t<F, Server&> {
    auto server = Server::open();
    if (!server) return std::unexpected(std::move(server.error()));
    return fn(*server);
}

}  // namespace mirn::os_actions::printing::cups
