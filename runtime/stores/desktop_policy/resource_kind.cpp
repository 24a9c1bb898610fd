/*
 * Builds ResourceKind values from file extensions, MIME types and link schemes, each checked and
 * lowercased into a prefixed key such as "ext:pdf". from_key parses such a key back, and
 * display_label turns it into text for people. AppCandidate::handles tests membership by binary
 * search, so a candidate's kinds must be kept sorted.
 */
#include <algorithm>
#include <cctype>

#include "desktop_policy/default_apps.hpp"

namespace mirn::desktop_policy::defaults {
namespace {

constexpr std::size_t kMaxExtension = 32;
constexpr std::size_t kMaxMime = 127;
constexpr std::size_t kMaxScheme = 32;

bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return out;
}

// restricted-name of RFC 6838: a letter or digit first, then up to 126 of these.
bool mime_name(std::string_view part) {
    if (part.empty() || !alnum(part.front())) return false;
    return std::ranges::all_of(part, [](char c) {
        return alnum(c) || std::string_view("!#$&-^_.+").find(c) != std::string_view::npos;
    });
}

}  // namespace

std::optional<ResourceKind> ResourceKind::extension(std::string_view text) {
    // A leading dot is dropped, so ".PDF" and "pdf" both give "ext:pdf".
    if (text.starts_with('.')) text.remove_prefix(1);
    if (text.empty() || text.size() > kMaxExtension) return std::nullopt;
    if (!std::ranges::all_of(text,
                             [](char c) { return alnum(c) || c == '+' || c == '-' || c == '_'; })) {
        return std::nullopt;
    }
    return ResourceKind("ext:" + lower(text));
}

std::optional<ResourceKind> ResourceKind::mime(std::string_view text) {
    // The limit covers the whole text: type, slash and subtype.
    if (text.size() > kMaxMime) return std::nullopt;
    const auto slash = text.find('/');
    // Only the first slash splits; a second one lands in the subtype, where mime_name refuses it.
    if (slash == std::string_view::npos) return std::nullopt;
    if (!mime_name(text.substr(0, slash)) || !mime_name(text.substr(slash + 1)))
        return std::nullopt;
    return ResourceKind("mime:" + lower(text));
}

std::optional<ResourceKind> ResourceKind::scheme(std::string_view text) {
    if (text.empty() || text.size() > kMaxScheme) return std::nullopt;
    // A scheme must begin with a letter, unlike an extension.
    if (!std::isalpha(static_cast<unsigned char>(text.front()))) return std::nullopt;
    if (!std::ranges::all_of(text,
                             [](char c) { return alnum(c) || c == '+' || c == '-' || c == '.'; })) {
        return std::nullopt;
    }
    return ResourceKind("scheme:" + lower(text));
}

std::optional<ResourceKind> ResourceKind::from_key(std::string_view key) {
    std::optional<ResourceKind> kind;
    if (key.starts_with("ext:")) {
        kind = extension(key.substr(4));
    } else if (key.starts_with("mime:")) {
        kind = mime(key.substr(5));
    } else if (key.starts_with("scheme:")) {
        kind = scheme(key.substr(7));
    }
    // Only the canonical spelling names a kind.
    if (kind && kind->key() != key) return std::nullopt;
    return kind;
}

std::string ResourceKind::display_label() const {
    if (key_.starts_with("ext:")) return "." + key_.substr(4) + " files";
    if (key_.starts_with("mime:")) return key_.substr(5);
    // Any key that reaches here is taken as a scheme: "scheme:mailto" gives "mailto: links".
    return key_.substr(7) + ": links";
}

bool AppCandidate::handles(const ResourceKind& kind) const {
    return std::ranges::binary_search(kinds, kind);
}

}  // namespace mirn::desktop_policy::defaults
