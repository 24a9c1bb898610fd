/*
 * Turns one XKB rules registry XML file into keyboard layout entries using libxml2's streaming
 * reader. read_xkb_registry pulls one node at a time and hands element starts, ends and text to
 * RegistryWalk, which gathers a layout's name, description and variants and emits them through
 * push_layout_entry when the layout closes. libxml2 errors are silenced; a missing file or a
 * document that is not well-formed gives no result, so the caller can move on to another registry.
 * The reader is freed by its deleter on every return.
 */
#include "input/xkb_registry.hpp"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "input/label_text.hpp"

namespace settings::input {
namespace {

struct ReaderDeleter {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};
using Reader = std::unique_ptr<xmlTextReader, ReaderDeleter>;

// Problems are answered by falling back to the next source, so libxml2 prints nothing.
void ignore_error(void* /*context*/, xmlErrorPtr /*error*/) {}

// A null pointer gives an empty view; the view lasts only until the reader moves on, so
// RegistryWalk copies what it keeps.
std::string_view as_view(const xmlChar* text) {
    return text == nullptr ? std::string_view{}
                           : std::string_view(reinterpret_cast<const char*>(text));
}

// Follows the registry's <layout> and <variant> records; every other element only resets the
// text buffer, so model and option names never reach the catalogue.
class RegistryWalk {
  public:
    // The text buffer restarts at every opened element, so at </name> in
    // <configItem><name>us</name> it holds just "us".
    void start(std::string_view element) {
        if (element == "layout") {
            in_layout_ = true;
            layout_name_.clear();
            layout_description_.clear();
            variants_.clear();
        } else if (element == "variant" && in_layout_) {
            in_variant_ = true;
            variant_name_.clear();
            variant_description_.clear();
        }
        text_.clear();
    }

    // Text outside a layout, such as model names, is dropped here.
    void text(std::string_view data) {
        if (in_layout_) text_.append(data);
    }

    // While inside a variant, name and description go to the variant's fields, otherwise to the
    // layout's; surrounding white space is trimmed off.
    void end(std::string_view element) {
        if (!in_layout_) return;
        if (element == "name") {
            (in_variant_ ? variant_name_ : layout_name_) = std::string(trim_space(text_));
        } else if (element == "description") {
            (in_variant_ ? variant_description_ : layout_description_) =
                std::string(trim_space(text_));
        } else if (element == "variant" && in_variant_) {
            // A variant without a name is dropped.
            if (!variant_name_.empty()) {
                variants_.emplace_back(std::move(variant_name_), std::move(variant_description_));
            }
            in_variant_ = false;
        } else if (element == "layout") {
            finish_layout();
        }
    }

    // Callable only on an rvalue, as in std::move(walk).take_entries(), which leaves the walk's
    // entries moved out.
    std::vector<KeyboardLayoutEntry> take_entries() && { return std::move(entries_); }

  private:
    // The layout's own entry comes first, then its variants in document order, each labelled
    // "layout description — variant description", or the variant name when its description is
    // empty, e.g. "English (US) — English (US, intl.)". push_layout_entry may skip an invalid
    // code.
    void finish_layout() {
        push_layout_entry(entries_, layout_name_, std::nullopt, layout_description_);
        for (const auto& [name, description] : variants_) {
            const std::string& shown = description.empty() ? name : description;
            push_layout_entry(entries_, layout_name_, name, layout_description_ + " — " + shown);
        }
        in_layout_ = false;
    }

    bool in_layout_ = false;
    bool in_variant_ = false;
    std::string layout_name_;
    std::string layout_description_;
    std::string variant_name_;
    std::string variant_description_;
    // Name and description pairs held until the layout closes, since a variant's label needs the
    // layout's description.
    std::vector<std::pair<std::string, std::string>> variants_;
    std::string text_;
    std::vector<KeyboardLayoutEntry> entries_;
};

}  // namespace

std::optional<std::vector<KeyboardLayoutEntry>> read_xkb_registry(
    const std::filesystem::path& path) {
    // No XML_PARSE_NOENT and no XML_PARSE_DTDLOAD: declared entities stay unexpanded and the
    // external DTD is never fetched.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // libxml2 reports a file it cannot open on stderr before any handler can be set.
    std::error_code error;
    // The error_code overload does not throw; a missing path or a directory gives none here.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    // libxml2 must be initialised once before any thread uses it.
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    // The text is read as UTF-8 with the options above.
    const Reader reader(xmlReaderForFile(path.c_str(), "UTF-8", kOptions));
    if (!reader) return std::nullopt;
    // Replaces the default error printing for this reader only.
    xmlTextReaderSetStructuredErrorHandler(reader.get(), ignore_error, nullptr);

    RegistryWalk walk;
    int status = 0;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        switch (xmlTextReaderNodeType(reader.get())) {
            case XML_READER_TYPE_ELEMENT: {
                const std::string_view name = as_view(xmlTextReaderConstName(reader.get()));
                walk.start(name);
                // An empty element such as <variant/> yields no end node, so its end is sent here;
                // otherwise in_variant_ would stay set.
                if (xmlTextReaderIsEmptyElement(reader.get()) == 1) walk.end(name);
                break;
            }
            case XML_READER_TYPE_END_ELEMENT:
                walk.end(as_view(xmlTextReaderConstName(reader.get())));
                break;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                // White space nodes are appended too; trim_space removes them when a name or
                // description closes.
                walk.text(as_view(xmlTextReaderConstValue(reader.get())));
                break;
            default:
                break;
        }
    }
    // xmlTextReaderRead gives 1 per node, 0 at the end and -1 on error; an error refuses the whole
    // file, even after entries were gathered.
    if (status != 0) return std::nullopt;
    return std::move(walk).take_entries();
}

}  // namespace settings::input
