/*
 * Classifies host text as an IP literal or a DNS name and rejects everything else. IP forms are
 * tried first, so dotted digits that form a valid address are taken as an address, never as a
 * name.
 */
#include "net/server_name.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace mirn::net {
namespace {

bool is_ip_literal(const std::string& text) {
    // Sixteen bytes hold an IPv6 address, and an IPv4 one uses the first four.
    std::array<unsigned char, 16> address{};
    return inet_pton(AF_INET, text.c_str(), address.data()) == 1 ||
           inet_pton(AF_INET6, text.c_str(), address.data()) == 1;
}

bool is_label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool is_dns_name(std::string_view name) {
    // Only one trailing dot is dropped, so "a.." keeps an empty last label and fails.
    if (name.ends_with('.')) {
        name.remove_suffix(1);  // fully qualified form
    }
    if (name.empty() || name.size() > 253) {
        return false;
    }
    bool all_numeric = true;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        const std::string_view label = name.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Each label must be 1 to 63 characters and may not start or end with a hyphen;
        // underscores are accepted.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::ranges::all_of(label, is_label_char)) {
            return false;
        }
        all_numeric =
            all_numeric && std::ranges::all_of(label, [](char c) { return c >= '0' && c <= '9'; });
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // Digits and dots that are not a valid address ("1.2.3.999") are no host name either.
    return !all_numeric;
}

}  // namespace

std::optional<ServerName> parse_server_name(std::string_view text) {
    std::string owned(text);
    if (owned.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    if (is_ip_literal(owned)) {
        return ServerName{ServerName::Kind::ip, std::move(owned)};
    }
    if (is_dns_name(text)) {
        return ServerName{ServerName::Kind::dns, std::move(owned)};
    }
    return std::nullopt;
}

}  // namespace mirn::net
