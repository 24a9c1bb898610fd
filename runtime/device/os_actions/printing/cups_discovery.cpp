#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "bounded_text/bounded_text.hpp"
#include "os_actions/printing/avahi_browse.hpp"
#include "os_actions/printing/cups_server.hpp"
#include "os_actions/printing/printing_names.hpp"
#include "os_actions/printing/printing_system.hpp"
#include "os_actions/system_bus.hpp"

// Driverless printers: found on the network through DNS-SD (Avahi, avahi_browse.cpp), added as
// IPP Everywhere queues, whose description CUPS makes by asking the printer itself.
namespace mirn::os_actions::printing::system {
namespace {

// How long the network is browsed; the answers of the printers come in within it.
constexpr std::chrono::milliseconds kBrowseTime{4000};
// What a printer takes that CUPS can print to without a driver of its own.
constexpr std::array<std::string_view, 3> kDriverlessFormats = {"image/pwg-raster", "image/urf",
                                                                "application/pdf"};

struct Configured {
    std::set<std::string> names;  // lower case: CUPS compares queue names without case
    std::set<std::string> devices;
};

// The queues CUPS has, read within the bounds of every read: the first 256 of them.
std::expected<Configured, Error> configured_queues() {
    return cups::with_server([](cups::Server& server) -> std::expected<Configured, Error> {
        cups::Ipp request = cups::new_request(IPP_OP_CUPS_GET_PRINTERS);
        const char* wanted[] = {"printer-name", "device-uri"};
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                      nullptr, wanted);
        auto reply = server.read(std::move(request), IPP_TAG_PRINTER);
        if (!reply) return std::unexpected(std::move(reply.error()));
        Configured configured;
        for (const cups::Attributes& queue : reply->groups) {
            configured.names.insert(names::ascii_lower(cups::text_of(queue, "printer-name")));
            configured.devices.insert(cups::text_of(queue, "device-uri"));
        }
        return configured;
    });
}

// Whether CUPS has a queue named `name`, asked of the queue itself: the read of all queues keeps
// only the first of a list's bound, and a queue added under a name CUPS has replaces that queue.
std::expected<bool, Error> queue_exists(cups::Server& server, const std::string& name) {
    cups::Ipp request = cups::new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 cups::printer_uri(name).c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    auto reply = server.read(std::move(request), IPP_TAG_PRINTER);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return !reply->groups.empty();
}

bool ipp_address(std::string_view uri) {
    return uri.starts_with("ipp://") || uri.starts_with("ipps://") || uri.starts_with("dnssd://");
}

// The queue name CUPS gives a printer found on the network: its name's letters and digits, each
// run of anything else one '_'.
std::string discovered_queue_name(std::string_view printer_name) {
    std::string name;
    for (const unsigned char c : printer_name) {
        if (std::isalnum(c) != 0) {
            name += static_cast<char>(c);
        } else if (name.empty() || name.back() != '_') {
            name += '_';
        }
    }
    if (name.size() > 1 && name.back() == '_') name.pop_back();
    return name;
}

std::expected<std::string, Error> unused_queue_name(cups::Server& server,
                                                    const std::string& printer_name,
                                                    const Configured& configured) {
    const std::string base = names::queue_name_for(printer_name);
    std::string name = base;
    for (int n = 2;; ++n) {
        if (!configured.names.contains(names::ascii_lower(name))) {
            auto taken = queue_exists(server, name);
            if (!taken) return std::unexpected(std::move(taken.error()));
            if (!*taken) return name;
        }
        name = base + "_" + std::to_string(n);
    }
}

std::unexpected<Error> printer_failure(const std::string& uri, const std::string& why) {
    return std::unexpected(Error(ErrorKind::Unavailable, "The printer at " + uri + " " + why));
}

// A printer's address by its DNS-SD service, as discovery gives it
// ("ipps://Office%20Laser._ipps._tcp.local/"): the service's instance name, type and domain.
struct ServiceName {
    std::string name;
    std::string type;
    std::string domain;
};

std::optional<ServiceName> service_name_of(const std::string& host) {
    const std::string lowered = names::ascii_lower(host);
    for (const std::string_view type : {"._ipps._tcp", "._ipp._tcp"}) {
        const std::size_t at = lowered.rfind(type);
        if (at == std::string::npos || at == 0) continue;
        const std::size_t after = at + type.size();
        if (after < host.size() && host[after] != '.') continue;
        std::string domain = after < host.size() ? host.substr(after + 1) : std::string();
        if (domain.ends_with('.')) domain.pop_back();
        return ServiceName{host.substr(0, at), std::string(type.substr(1)),
                           domain.empty() ? "local" : domain};
    }
    return std::nullopt;
}

// Asks the printer at an ipp:// or ipps:// address what it takes, within one conversation's
// limit: CUPS adds a queue for a printer it cannot reach all the same, one that can never print.
// A printer named by its DNS-SD service is asked where Avahi finds it now: no ordinary name
// lookup knows such a name. Its reply is read as CUPS's replies are, to kReplyLimit at most.
std::expected<void, Error> check_driverless(const std::string& uri) {
    const auto deadline = std::chrono::steady_clock::now() + cups::kConversationLimit;
    char scheme[32];
    char user[256];
    char host[256];
    char resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof(scheme), user,
                        sizeof(user), host, sizeof(host), &port, resource,
                        sizeof(resource)) < HTTP_URI_STATUS_OK) {
        return std::unexpected(
            Error(ErrorKind::Invalid, "\"" + uri + "\" is not an IPP printer address"));
    }
    std::string reach = host;
    std::string printer_uri = uri;
    std::string path = resource;
    if (const auto service = service_name_of(host)) {
        auto resolved = avahi::resolve_printer(service->name, service->type, service->domain);
        if (!resolved && resolved.error().kind == ErrorKind::NotFound) {
            return printer_failure(uri, "could not be found on the network");
        }
        if (!resolved) return std::unexpected(std::move(resolved.error()));
        reach = resolved->address;
        port = resolved->port;
        if (!resolved->resource.empty()) path = resolved->resource;
        char assembled[HTTP_MAX_URI];
        httpAssembleURI(HTTP_URI_CODING_ALL, assembled, sizeof(assembled), scheme, nullptr,
                        resolved->host.c_str(), port, path.c_str());
        printer_uri = assembled;
    }
    const http_encryption_t encryption =
        std::string_view(scheme) == "ipps" ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
    const int limit_ms = static_cast<int>(std::chrono::milliseconds(cups::kCallLimit).count());
    std::unique_ptr<http_t, decltype(&httpClose)> printer(
        httpConnect2(reach.c_str(), port, nullptr, AF_UNSPEC, encryption, 1, limit_ms, nullptr),
        &httpClose);
    if (!printer) return printer_failure(uri, "does not answer");
    bool gave_up = false;
    httpSetTimeout(
        printer.get(), static_cast<double>(cups::kCallLimit.count()),
        [](http_t*, void* flag) {
            *static_cast<bool*>(flag) = true;
            return 0;
        },
        &gave_up);
    cups::Ipp request = cups::new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printer_uri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "document-format-supported");
    // A printer that asks who is asking gets no credentials of this program's.
    cups::Exchange asked =
        cups::exchange(printer.get(), request.get(), path.c_str(), deadline, false);
    if (asked.stop == cups::Stop::limit) {
        return printer_failure(uri, "answered something it should not: more than 4 MiB");
    }
    if (gave_up || asked.stop == cups::Stop::late) {
        return printer_failure(uri, "did not answer in time");
    }
    if (asked.status != HTTP_STATUS_OK || asked.stop != cups::Stop::none || !asked.reply ||
        ippGetStatusCode(asked.reply.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return printer_failure(uri, "did not answer as an IPP printer");
    }
    const auto groups = cups::groups_of(asked.reply.get(), IPP_TAG_PRINTER);
    const std::vector<std::string> formats =
        groups.empty() ? std::vector<std::string>{}
                       : cups::texts_of(groups.front(), "document-format-supported");
    for (const std::string& format : formats) {
        if (std::ranges::find(kDriverlessFormats, format) != kDriverlessFormats.end()) return {};
    }
    return std::unexpected(
        Error(ErrorKind::Failed, "The printer at " + uri + " cannot print without a driver"));
}

std::expected<std::vector<DriverlessPrinter>, Error> discover_driverless() {
    // Without the DNS-SD daemon nothing on the network can be found: say so rather than show an
    // empty list.
    auto avahi = system_bus::ServiceCall::open("org.freedesktop.Avahi", "Avahi");
    if (!avahi) return std::unexpected(std::move(avahi.error()));
    auto configured = configured_queues();
    if (!configured) return std::unexpected(std::move(configured.error()));
    auto announced = avahi::announced_printers(kBrowseTime);
    if (!announced) return std::unexpected(std::move(announced.error()));
    // The IPP printers on the network that no queue prints to yet.
    std::vector<DriverlessPrinter> found;
    for (avahi::AnnouncedPrinter& printer : *announced) {
        if (!printer.driverless || configured->devices.contains(printer.address) ||
            configured->names.contains(names::ascii_lower(discovered_queue_name(printer.name)))) {
            continue;
        }
        DriverlessPrinter driverless;
        driverless.id = std::move(printer.address);
        driverless.name = bounded_text::name_of(printer.name);
        if (!printer.model.empty()) driverless.model = bounded_text::name_of(printer.model);
        found.push_back(std::move(driverless));
    }
    return found;
}

std::expected<void, Error> add_driverless(const std::string& id, const std::string& name) {
    // The address becomes the queue's device: only a printer's IPP address is taken.
    if (!ipp_address(id) || id.find_first_of(" \t\r\n") != std::string::npos) {
        return std::unexpected(
            Error(ErrorKind::Invalid, "\"" + id + "\" is not an IPP printer address"));
    }
    auto configured = configured_queues();
    if (!configured) return std::unexpected(std::move(configured.error()));
    if (configured->devices.contains(id)) {
        return std::unexpected(Error(ErrorKind::Conflict, "this printer already has a queue"));
    }
    // A DNS-SD address is resolved by CUPS itself when it sets the queue up.
    if (!id.starts_with("dnssd://")) {
        if (auto checked = check_driverless(id); !checked) return checked;
    }
    auto added = cups::with_server([&](cups::Server& server) -> std::expected<void, Error> {
        auto unused = unused_queue_name(server, name.empty() ? id : name, *configured);
        if (!unused) return std::unexpected(std::move(unused.error()));
        const std::string& queue = *unused;
        cups::Ipp request = cups::new_request(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
        ipp_t* r = request.get();
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     cups::printer_uri(queue).c_str());
        // CUPS makes the queue's description from what the printer says it can do.
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "ppd-name", nullptr, "everywhere");
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, id.c_str());
        ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                     (name.empty() ? queue : name).c_str());
        ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        auto reply = server.send(std::move(request), "/admin/");
        if (!reply) return std::unexpected(std::move(reply.error()));
        return {};
    });
    if (!added) return added;
    return {};
}

}  // namespace

void fill_discovery(Backend& slots) {
    slots.discover_driverless = discover_driverless;
    slots.add_driverless = add_driverless;
}

}  // namespace mirn::os_actions::printing::system
