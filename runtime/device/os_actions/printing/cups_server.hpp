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

class Server {
  public:
    static std::expected<Server, Error> open();

    // Sends `request` to `resource` ("/", "/admin/", "/jobs/") and answers the server's reply,
    // or the failure it reported. With `none_is_empty`, "not found" answers an empty reply: the
    // list reads of a server without queues or jobs.
    std::expected<Ipp, Error> send(Ipp request, const char* resource, bool none_is_empty = false);

  private:
    struct Close {
        void operator()(http_t* http) const noexcept { httpClose(http); }
    };
    explicit Server(http_t* http);

    std::unique_ptr<http_t, Close> http_;
    // Set by libcups's timeout callback, so a reply that never came reads as one.
    std::unique_ptr<bool> timed_out_ = std::make_unique<bool>(false);
};

// The attributes of one group of a reply (one queue, one job), by name.
using Attributes = std::map<std::string, ipp_attribute_t*>;
std::vector<Attributes> groups_of(ipp_t* reply, ipp_tag_t group);

std::string text_of(const Attributes& attributes, const std::string& name);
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
