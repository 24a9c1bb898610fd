#include "os_actions/printing/avahi_browse.hpp"

#include <arpa/inet.h>
#include <poll.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "bounded_text/bounded_text.hpp"
#include "os_actions/printing/printing_names.hpp"
#include "os_actions/system_bus.hpp"

// Avahi's D-Bus interface: a service browser announces each service it finds (ItemNew), then
// that it has said all it knows for now (AllForNow); a record browser the same for the records of
// one name, here a printer's TXT record. Avahi sends them to the client that made the browser,
// and frees a client's browsers when it leaves the bus.
namespace mirn::os_actions::printing::avahi {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAvahi = "org.freedesktop.Avahi";
constexpr const char* kServer = "org.freedesktop.Avahi.Server";
constexpr const char* kServiceBrowser = "org.freedesktop.Avahi.ServiceBrowser";
constexpr const char* kRecordBrowser = "org.freedesktop.Avahi.RecordBrowser";
constexpr std::int32_t kAnyInterface = -1;
constexpr std::int32_t kAnyProtocol = -1;
constexpr std::uint16_t kClassInternet = 1;
constexpr std::uint16_t kTypeTxt = 16;
constexpr std::string_view kIpp = "_ipp._tcp";
constexpr std::string_view kIpps = "_ipps._tcp";
// An instance name is one DNS label, a domain one DNS name: nothing longer is a printer's.
constexpr std::size_t kLabelLimit = 63;
constexpr std::size_t kDomainLimit = 255;
// The most records asked for at once: the system bus lets a connection wait on 128 answers.
constexpr std::size_t kAsksAtOnce = 32;
// The most messages taken in one turn before the time is looked at again, however fast they come.
constexpr int kMessagesPerTurn = 4096;
// How long one wait for Avahi's next message lasts before the time is looked at again.
constexpr int kLookAgainMs = 50;

struct Printer {
    std::string name;
    std::string_view type;
    std::string domain;
    bool asked = false;     // its TXT record was asked for
    bool browsing = false;  // Avahi browses for the record
    bool answered = false;  // Avahi gave the record or said it has none
    bool has_record = false;
    std::string model;
    bool driverless = true;
    bool cups_queue = false;  // a queue another CUPS shares, at "/cups" on its server
};

// What the operation's connection heard; touched only by the thread that pumps it.
struct Heard {
    std::string avahi;  // the bus's unique name of Avahi, the only sender listened to
    std::map<std::string, std::string_view> service_browsers;  // object path: service type
    std::set<std::string> browsers_done;
    std::map<std::string, std::size_t> record_browsers;  // object path: printer
    std::vector<Printer> printers;
    std::optional<std::string> failure;
    std::optional<sdbus::Error> stopped;  // a call that failed; nothing more is asked
    std::size_t asking = 0;               // calls for a record not answered yet
};

char lower_letter(unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// DNS compares names without the case of ASCII letters.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return lower_letter(x) == lower_letter(y); });
}

// A name DNS-SD can carry: a label long at most, no control character.
bool valid_name(std::string_view name, std::size_t limit) {
    return !name.empty() && name.size() <= limit &&
           std::ranges::none_of(name, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool unreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_';
}

// A label as Avahi writes it within a name: '.' and '\\' after a backslash, any byte but a
// letter, digit, '-' or '_' as a backslash and three decimal digits.
std::string escaped_label(std::string_view label) {
    std::string out;
    for (const unsigned char c : label) {
        if (c == '.' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '\\';
            out += static_cast<char>('0' + c / 100);
            out += static_cast<char>('0' + c / 10 % 10);
            out += static_cast<char>('0' + c % 10);
        }
    }
    return out;
}

// A name as Avahi writes it, its escapes undone.
std::string unescaped(std::string_view name) {
    const auto digit = [&](std::size_t i) {
        return i < name.size() && name[i] >= '0' && name[i] <= '9';
    };
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && digit(i + 1) && digit(i + 2) && digit(i + 3)) {
            out += static_cast<char>((name[i + 1] - '0') * 100 + (name[i + 2] - '0') * 10 +
                                     (name[i + 3] - '0'));
            i += 3;
        } else if (name[i] == '\\' && i + 1 < name.size()) {
            out += name[++i];
        } else {
            out += name[i];
        }
    }
    return out;
}

void heard_service(Heard& heard, std::string_view browser_type, sdbus::Message& message) {
    std::int32_t interface = 0;
    std::int32_t protocol = 0;
    char* name = nullptr;
    char* type = nullptr;
    char* domain = nullptr;
    message >> interface >> protocol >> name >> type >> domain;
    if (name == nullptr || type == nullptr || domain == nullptr || browser_type != type ||
        !valid_name(name, kLabelLimit) || !valid_name(domain, kDomainLimit)) {
        return;
    }
    for (Printer& printer : heard.printers) {
        if (same_name(printer.name, name) && same_name(printer.domain, domain)) {
            // A printer announced under both types is printed to with encryption.
            if (browser_type == kIpps) printer.type = kIpps;
            return;
        }
    }
    if (heard.printers.size() >= system_bus::kListLimit) return;
    Printer printer;
    printer.name = name;
    printer.type = browser_type;
    printer.domain = domain;
    heard.printers.push_back(std::move(printer));
}

void on_service_browser(Heard& heard, sdbus::Message& message) {
    if (message.getSender() != heard.avahi) return;
    const auto browser = heard.service_browsers.find(message.getPath());
    if (browser == heard.service_browsers.end()) return;
    const std::string member = message.getMemberName();
    if (member == "ItemNew") {
        heard_service(heard, browser->second, message);
    } else if (member == "AllForNow") {
        heard.browsers_done.insert(browser->first);
    } else if (member == "Failure") {
        char* why = nullptr;
        message >> why;
        heard.failure = bounded_text::quoted_message(why != nullptr ? why : "");
    }
}

// The keys of a TXT record that describe a printer, each as DNS-SD reads it: its first value.
std::map<std::string, std::string> printer_keys(const std::uint8_t* data, std::size_t size) {
    static const std::set<std::string, std::less<>> wanted = {
        "ty",      "product",   "usb_mfg", "usb_manu",    "usb_manufacturer",
        "usb_mdl", "usb_model", "pdl",     "printer-type"};
    std::map<std::string, std::string> keys;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = data[at++];
        if (length == 0 || length > size - at) break;
        const std::string_view entry(reinterpret_cast<const char*>(data + at), length);
        at += length;
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) continue;
        std::string key = names::ascii_lower(entry.substr(0, equals));
        if (wanted.contains(key) && !keys.contains(key)) {
            keys.emplace(std::move(key), std::string(entry.substr(equals + 1)));
        }
    }
    return keys;
}

std::string value_of(const std::map<std::string, std::string>& keys,
                     std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const auto found = keys.find(name); found != keys.end()) return found->second;
    }
    return {};
}

bool takes_without_driver(std::string_view formats) {
    for (std::size_t from = 0; from <= formats.size();) {
        const std::size_t comma = std::min(formats.find(',', from), formats.size());
        const std::string format = names::ascii_lower(formats.substr(from, comma - from));
        if (format == "application/pdf" || format == "image/pwg-raster" || format == "image/urf") {
            return true;
        }
        from = comma + 1;
    }
    return false;
}

void read_record(Printer& printer, const std::uint8_t* data, std::size_t size) {
    const auto keys = printer_keys(data, size);
    std::string model = value_of(keys, {"ty"});
    if (!model.empty()) {
        // "Make Model,Other name": the first is the printer's own.
        model = model.substr(0, model.find(','));
    } else if (std::string product = value_of(keys, {"product"});
               !product.empty() && product.find("Ghostscript") == std::string::npos) {
        if (product.starts_with('(') && product.ends_with(')')) {
            product = product.substr(1, product.size() - 2);
        }
        model = product;
    } else {
        model = value_of(keys, {"usb_mdl", "usb_model"});
    }
    const std::string make = value_of(keys, {"usb_mfg", "usb_manu", "usb_manufacturer"});
    printer.model = make.empty() ? model : model.empty() ? make : make + " " + model;
    if (const auto formats = keys.find("pdl"); formats != keys.end()) {
        printer.driverless = takes_without_driver(formats->second);
    }
    printer.cups_queue = keys.contains("printer-type");
    printer.has_record = true;
}

void on_record_browser(Heard& heard, sdbus::Message& message) {
    if (message.getSender() != heard.avahi) return;
    const auto browser = heard.record_browsers.find(message.getPath());
    if (browser == heard.record_browsers.end()) return;
    Printer& printer = heard.printers[browser->second];
    if (printer.answered) return;
    const std::string member = message.getMemberName();
    if (member == "ItemNew") {
        std::int32_t interface = 0;
        std::int32_t protocol = 0;
        char* name = nullptr;
        std::uint16_t record_class = 0;
        std::uint16_t record_type = 0;
        message >> interface >> protocol >> name >> record_class >> record_type;
        if (record_class != kClassInternet || record_type != kTypeTxt) return;
        // The record is read where it lies in the message, never copied whole.
        const void* data = nullptr;
        std::size_t size = 0;
        if (sd_bus_message_read_array(system_bus::raw_message(message), SD_BUS_TYPE_BYTE, &data,
                                      &size) < 0) {
            return;
        }
        read_record(printer, static_cast<const std::uint8_t*>(data), size);
        printer.answered = true;
    } else if (member == "AllForNow" || member == "Failure") {
        // No record: the printer cannot be told apart from one that needs a driver.
        printer.answered = true;
    }
}

// Asks for the TXT record of the printers heard of and not asked for yet, many at once: the
// answers come while the browsers still announce.
void ask_for_records(system_bus::ServiceCall& call, const std::shared_ptr<Heard>& heard) {
    for (std::size_t i = 0;
         i < heard->printers.size() && !heard->stopped && heard->asking < kAsksAtOnce; ++i) {
        Printer& printer = heard->printers[i];
        if (printer.asked) continue;
        printer.asked = true;
        std::string full = escaped_label(printer.name);
        full += "." + std::string(printer.type) + "." + printer.domain;
        sdbus::IProxy& server = call.object("/");
        auto request = server.createMethodCall(kServer, "RecordBrowserNew");
        request << kAnyInterface << kAnyProtocol << full << kClassInternet << kTypeTxt
                << std::uint32_t{0};
        ++heard->asking;
        server.callMethod(request,
                          [heard, i](sdbus::MethodReply& reply, const sdbus::Error* error) {
                              --heard->asking;
                              if (error != nullptr) {
                                  if (!heard->stopped) heard->stopped = *error;
                                  return;
                              }
                              sdbus::ObjectPath path;
                              try {
                                  reply >> path;
                              } catch (const sdbus::Error& wrong) {
                                  if (!heard->stopped) heard->stopped = wrong;
                                  return;
                              }
                              heard->record_browsers.emplace(std::move(path), i);
                              heard->printers[i].browsing = true;
                          });
    }
}

// Whether nothing more can come: every printer heard of answered (or, once a call failed, every
// one whose record is still being browsed), and the browsers said all they know, the list is
// full or nothing more can be asked.
bool all_heard(const Heard& heard) {
    const bool answered = std::ranges::all_of(heard.printers, [&](const Printer& printer) {
        return printer.answered || (heard.stopped && !printer.browsing);
    });
    return answered && (heard.browsers_done.size() == heard.service_browsers.size() ||
                        heard.printers.size() >= system_bus::kListLimit || heard.stopped);
}

void wait_for_message(sdbus::IConnection& connection, Clock::time_point until) {
    const auto data = connection.getEventLoopPollData();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    int timeout = static_cast<int>(std::clamp<long long>(left, 0, kLookAgainMs));
    const int pending = data.getPollTimeout();
    if (pending >= 0) timeout = std::min(timeout, pending);
    pollfd fd{data.fd, data.events, 0};
    (void)::poll(&fd, 1, timeout);
}

// A printer's address as CUPS resolves it: the service's name with its type and domain, each
// byte but an unreserved one percent-encoded.
std::string address_of(const Printer& printer) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string host;
    for (const unsigned char c :
         printer.name + "." + std::string(printer.type) + "." + unescaped(printer.domain)) {
        if (unreserved(c) || c == '.' || c == '~') {
            host += static_cast<char>(c);
        } else {
            host += '%';
            host += kHex[c >> 4];
            host += kHex[c & 15];
        }
    }
    return std::string(printer.type == kIpps ? "ipps" : "ipp") + "://" + host +
           (printer.cups_queue ? "/cups" : "/");
}

// The resource a printer's TXT record names (its "rp" key), read where the record lies in the
// message: at most the first kListLimit strings are looked at, and a value that is no path's is
// none.
std::string resource_in(sd_bus_message* message) {
    std::string resource;
    if (sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "ay") <= 0) return resource;
    for (std::size_t i = 0; i < system_bus::kListLimit; ++i) {
        const void* data = nullptr;
        std::size_t size = 0;
        if (sd_bus_message_read_array(message, SD_BUS_TYPE_BYTE, &data, &size) <= 0) break;
        const std::string_view entry(static_cast<const char*>(data), size);
        if (entry.size() < 3 || !same_name(entry.substr(0, 3), "rp=")) continue;
        const std::string_view path = entry.substr(3);
        if (path.size() <= kDomainLimit &&
            std::ranges::none_of(path, [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
            resource = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
        }
        break;
    }
    return resource;
}

// A numeric IPv4 or IPv6 address; a link-local IPv6 one with the interface it was heard on,
// without which it reaches nothing.
std::optional<std::string> reachable_address(std::string_view address, std::int32_t interface) {
    if (address.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    const std::string text(address);
    in6_addr six{};
    in_addr four{};
    if (::inet_pton(AF_INET, text.c_str(), &four) == 1) return text;
    if (::inet_pton(AF_INET6, text.c_str(), &six) != 1) return std::nullopt;
    if (IN6_IS_ADDR_LINKLOCAL(&six) && interface >= 0)
        return text + "%" + std::to_string(interface);
    return text;
}
}  // namespace

std::expected<std::vector<AnnouncedPrinter>, Error> announced_printers(
    std::chrono::milliseconds browse_time) {
    return system_bus::with_service(
        kAvahi, "Avahi",
        [&](system_bus::ServiceCall& call) -> std::expected<std::vector<AnnouncedPrinter>, Error> {
            auto heard = std::make_shared<Heard>();
            sdbus::IConnection& connection = call.connection();
            // Avahi sends a browser's signals to its client alone; older releases to all.
            const auto listen = [&](const char* interface, auto handler) {
                return connection.addMatch(
                    std::string("type='signal',interface='") + interface + "'",
                    [heard, handler](sdbus::Message& message) {
                        try {
                            handler(*heard, message);
                        } catch (const sdbus::Error&) {
                            // A signal of the wrong types is no announcement.
                        }
                    });
            };
            const sdbus::Slot services = listen(kServiceBrowser, on_service_browser);
            const sdbus::Slot records = listen(kRecordBrowser, on_record_browser);
            for (const std::string_view type : {kIpp, kIpps}) {
                sdbus::IProxy& server = call.object("/");
                auto request = server.createMethodCall(kServer, "ServiceBrowserNew");
                request << kAnyInterface << kAnyProtocol << std::string(type) << std::string()
                        << std::uint32_t{0};
                auto reply = server.callMethod(request);
                sdbus::ObjectPath path;
                reply >> path;
                heard->avahi = reply.getSender();
                heard->service_browsers.emplace(std::move(path), type);
            }
            // The network is listened to for the browse time from when the browsers run; every
            // call within it still ends with the conversation.
            const auto until = Clock::now() + browse_time;
            for (;;) {
                for (int taken = 0; taken < kMessagesPerTurn && connection.processPendingRequest();
                     ++taken) {
                }
                if (heard->failure) {
                    return std::unexpected(
                        Error{ErrorKind::Failed, "Avahi reported: " + *heard->failure});
                }
                if (!heard->stopped) {
                    try {
                        ask_for_records(call, heard);
                    } catch (const sdbus::Error& error) {
                        heard->stopped = error;
                    }
                }
                if (all_heard(*heard) || Clock::now() >= until) break;
                wait_for_message(connection, until);
            }
            std::vector<AnnouncedPrinter> found;
            for (const Printer& printer : heard->printers) {
                if (!printer.has_record) continue;
                found.push_back(AnnouncedPrinter{.name = printer.name,
                                                 .address = address_of(printer),
                                                 .model = printer.model,
                                                 .driverless = printer.driverless});
            }
            if (found.empty() && heard->stopped)
                return std::unexpected(call.failure(*heard->stopped));
            return found;
        });
}

std::expected<ResolvedPrinter, Error> resolve_printer(const std::string& name,
                                                      const std::string& type,
                                                      const std::string& domain) {
    return system_bus::with_service(
        kAvahi, "Avahi",
        [&](system_bus::ServiceCall& call) -> std::expected<ResolvedPrinter, Error> {
            sdbus::IProxy& server = call.object("/");
            auto request = server.createMethodCall(kServer, "ResolveService");
            request << kAnyInterface << kAnyProtocol << name << type << domain << kAnyProtocol
                    << std::uint32_t{0};
            sdbus::MethodReply reply;
            try {
                reply = server.callMethod(request);
            } catch (const sdbus::Error& error) {
                // Avahi's own answer when nothing on the network answers for the name.
                if (error.getName() == "org.freedesktop.Avahi.TimeoutError" ||
                    error.getName() == "org.freedesktop.Avahi.NotFoundError") {
                    return std::unexpected(Error{ErrorKind::NotFound, "not found"});
                }
                throw;
            }
            std::int32_t interface = 0;
            std::int32_t protocol = 0;
            std::int32_t address_protocol = 0;
            char* found_name = nullptr;
            char* found_type = nullptr;
            char* found_domain = nullptr;
            char* host = nullptr;
            char* address = nullptr;
            std::uint16_t port = 0;
            // The texts are read where they lie in the message, never copied before they are
            // known to be short.
            reply >> interface >> protocol >> found_name >> found_type >> found_domain >> host >>
                address_protocol >> address >> port;
            if (host == nullptr || address == nullptr || !valid_name(host, kDomainLimit)) {
                return std::unexpected(call.malformed("a host name no printer has"));
            }
            const auto reachable = reachable_address(address, interface);
            if (!reachable || port == 0) {
                return std::unexpected(call.malformed("an address no printer has"));
            }
            return ResolvedPrinter{.host = host,
                                   .address = *reachable,
                                   .port = port,
                                   .resource = resource_in(system_bus::raw_message(reply))};
        });
}

}  // namespace mirn::os_actions::printing::avahi
