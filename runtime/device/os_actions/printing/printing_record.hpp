/*
 * Describes how the printing section of the device document is stored: plain records for queues,
 * their supplies, jobs, network printers and scanners, each paired with a json_record that maps
 * every member to a JSON key of the same name for mirn::json to read and write. The stored forms
 * keep raw facts, such as whether a queue is enabled or online, from which the listed states are
 * worked out on reading.
 */
#pragma once

// For os_actions/printing.cpp only: the "printing" section of the device document as records.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace mirn::os_actions::printing::stored {

struct Supply {
    std::string name;
    std::string color;
    std::optional<std::uint8_t> level;
};

struct Queue {
    std::string name;
    std::optional<std::string> model;
    // The printer's address; a queue added for a driverless printer stores its IPP URI here.
    std::string uri;
    std::optional<std::string> location;
    bool is_default = false;
    // A default-constructed queue is enabled, online and accepting jobs; its printing state is not
    // stored but derived from these flags and the jobs.
    bool enabled = true;
    bool online = true;
    bool accepting_jobs = true;
    std::optional<std::string> message;
    bool live_details = false;
    std::optional<std::vector<Supply>> supplies;  // none: the printer reports none
};

struct Job {
    std::string id;
    std::string title;
    std::string user;
    std::string printer;
    // One of the JobState values, job_waiting (0) by default.
    std::uint8_t state = 0;
    std::vector<std::string> state_reasons;
    std::optional<std::uint32_t> impressions_completed;
    std::optional<std::uint32_t> impressions_total;
    std::uint64_t size = 0;
};

struct NetworkPrinter {
    std::string id;
    std::string name;
    std::optional<std::string> model;
};

struct Scanner {
    std::string device;
    std::string name;
};

struct Printing {
    std::vector<Queue> queues;
    std::vector<Job> jobs;
    std::optional<std::uint64_t> next_job;
    std::vector<NetworkPrinter> network_printers;
    std::vector<std::string> discovered;  // ids of the network printers the last search found
    std::vector<Scanner> scanners;
};

// Each json_record overload is picked by the type passed through std::type_identity; it names the
// record and lists its fields in declaration order.
inline auto json_record(std::type_identity<Supply>) {
    using namespace mirn::json;
    return record<Supply>("Supply", field("name", &Supply::name), field("color", &Supply::color),
                          field("level", &Supply::level));
}

inline auto json_record(std::type_identity<Queue>) {
    using namespace mirn::json;
    using Q = Queue;
    // The optional members stay optional here; the public PrintQueue turns a missing model or
    // location into an empty string.
    return record<Q>("Queue", field("name", &Q::name), field("model", &Q::model),
                     field("uri", &Q::uri), field("location", &Q::location),
                     field("is_default", &Q::is_default), field("enabled", &Q::enabled),
                     field("online", &Q::online), field("accepting_jobs", &Q::accepting_jobs),
                     field("message", &Q::message), field("live_details", &Q::live_details),
                     field("supplies", &Q::supplies));
}

inline auto json_record(std::type_identity<Job>) {
    using namespace mirn::json;
    using J = Job;
    return record<J>("Job", field("id", &J::id), field("title", &J::title), field("user", &J::user),
                     field("printer", &J::printer), field("state", &J::state),
                     field("state_reasons", &J::state_reasons),
                     field("impressions_completed", &J::impressions_completed),
                     field("impressions_total", &J::impressions_total), field("size", &J::size));
}

inline auto json_record(std::type_identity<NetworkPrinter>) {
    using namespace mirn::json;
    using P = NetworkPrinter;
    return record<P>("NetworkPrinter", field("id", &P::id), field("name", &P::name),
                     field("model", &P::model));
}

inline auto json_record(std::type_identity<Scanner>) {
    using namespace mirn::json;
    return record<Scanner>("Scanner", field("device", &Scanner::device),
                           field("name", &Scanner::name));
}

inline auto json_record(std::type_identity<Printing>) {
    using namespace mirn::json;
    using P = Printing;
    return record<P>("Printing", field("queues", &P::queues), field("jobs", &P::jobs),
                     field("next_job", &P::next_job),
                     field("network_printers", &P::network_printers),
                     field("discovered", &P::discovered).or_value({}),
                     field("scanners", &P::scanners).or_value({}));
}

}  // namespace mirn::os_actions::printing::stored
