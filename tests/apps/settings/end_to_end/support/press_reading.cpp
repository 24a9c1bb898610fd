#include "support/press_reading.hpp"

#include "support/press_words.hpp"

#include <algorithm>
#include <cctype>
#include <regex>

namespace settings::testing {
namespace {

using nlohmann::json;

// Everything left of this belongs to the sidebar.
constexpr double kPageLeft = 264.0;
// How far under the window's foot a control stands for its answer to go over it, and how far
// above it that answer may reach.
constexpr double kFootRoom = 60.0;
constexpr double kOverRoom = 90.0;

// A clock's reading ("01:39", "1:39 PM", "13:39:07"): it moves once a minute, which two readings
// a moment apart seldom see, and a press that happens to span the minute's turn would take it for
// its answer.
bool reads_a_time_of_day(const std::string& words) {
    static const std::regex clock(R"(\d{1,2}:\d{2}(:\d{2})?(\s?[AaPp]\.?[Mm]\.?)?)");
    return std::regex_match(words, clock);
}

void collect(const json& nodes, std::vector<json>& out) {
    for (const json& node : nodes) {
        json flat = node;
        flat.erase("children");
        out.push_back(std::move(flat));
        // A closed list's choices are no nodes of the page shown.
        if (node.value("role", "") == "combo_box") continue;
        collect(node.value("children", json::array()), out);
    }
}

}  // namespace

Box box_of(const json& node) {
    const json& b = node["bounds"];
    return {b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
}

bool wholly_in_window(const json& node) {
    const Box b = box_of(node);
    return b.x0 >= 0.0 && b.y0 >= 0.0 && b.x1 <= kWindowWidth && b.y1 <= kWindowHeight;
}

bool lies_on(const json& node, double x, double y) {
    const Box b = box_of(node);
    return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

bool is_text(const json& node) {
    const std::string role = node.value("role", "");
    return (role == "text" || role == "heading") && !node.value("label", "").empty();
}

bool pressable(const json& node) {
    const std::string role = node.value("role", "");
    return (role == "button" || role == "toggle" || role == "combo_box") &&
           node["id"].is_string() && node["states"].value("enabled", false);
}

bool on_page(const std::string& id) {
    return !id.starts_with("action:settings.section:") && id != "settings.search";
}

std::vector<json> page_nodes(const json& tree) {
    std::vector<json> nodes;
    for (const json& top : tree) {
        for (const json& child : top.value("children", json::array())) {
            if (child["id"].is_string() &&
                child["id"].get<std::string>().starts_with("settings.page:")) {
                collect(child.value("children", json::array()), nodes);
            }
        }
    }
    return nodes;
}

std::string page_title(const json& tree) {
    for (const json& node : page_nodes(tree)) {
        if (node.value("role", "") == "heading" && node.value("level", 0) == 1) {
            return node["label"].get<std::string>();
        }
    }
    return {};
}

std::vector<std::string> text_places(const std::vector<json>& nodes) {
    std::vector<std::string> places;
    std::string anchor = "top";
    int since = 0;
    for (const json& node : nodes) {
        if (node["id"].is_string()) {
            anchor = node["id"].get<std::string>();
            since = 0;
        } else if (node.value("role", "") == "heading") {
            anchor = "heading " + node.value("label", "");
            since = 0;
        }
        places.push_back(anchor + " #" + std::to_string(since));
        if (is_text(node) && node.value("role", "") != "heading") ++since;
    }
    return places;
}

void LiveTexts::learn(const json& first, const json& second) {
    const auto read = [](const json& tree) {
        std::map<std::string, std::string> words;
        const std::vector<json> nodes = page_nodes(tree);
        const std::vector<std::string> places = text_places(nodes);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (is_text(nodes[i])) words[places[i]] = nodes[i]["label"].get<std::string>();
        }
        return words;
    };
    for (const json* tree : {&first, &second}) {
        for (const auto& [place, words] : read(*tree)) {
            if (reads_a_time_of_day(words)) places_.insert(place);
        }
    }
    const std::map<std::string, std::string> a = read(first);
    const std::map<std::string, std::string> b = read(second);
    for (const auto& [place, words] : a) {
        if (const auto other = b.find(place); other == b.end() || other->second != words) {
            places_.insert(place);
        }
    }
    for (const auto& [place, words] : b) {
        if (!a.contains(place)) places_.insert(place);
    }
}

std::vector<json> new_texts(const json& before, const json& after, const LiveTexts& live) {
    std::map<std::string, int> earlier;
    for (const json& node : page_nodes(before)) {
        if (is_text(node)) ++earlier[node["label"].get<std::string>()];
    }
    std::vector<json> brought;
    const std::vector<json> nodes = page_nodes(after);
    const std::vector<std::string> places = text_places(nodes);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!is_text(nodes[i])) continue;
        if (--earlier[nodes[i]["label"].get<std::string>()] >= 0) continue;
        if (live.live(places[i])) continue;
        brought.push_back(nodes[i]);
    }
    return brought;
}

std::vector<json> texts_come_to(const json& before, const json& after, const Box& control,
                                const LiveTexts& live) {
    // Where each text's words stood, by place.
    const auto places_of = [](const std::vector<json>& nodes) {
        std::map<std::string, std::set<std::string>> at;
        const std::vector<std::string> places = text_places(nodes);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (is_text(nodes[i])) at[nodes[i]["label"].get<std::string>()].insert(places[i]);
        }
        return at;
    };
    const std::vector<json> earlier = page_nodes(before);
    const std::vector<json> nodes = page_nodes(after);
    const auto was_at = places_of(earlier);
    const auto now_at = places_of(nodes);
    std::set<std::string> near_before;
    for (const json& node : earlier) {
        if (is_text(node) && near_control(node, control, before)) {
            near_before.insert(node["label"].get<std::string>());
        }
    }
    std::vector<json> come;
    const std::vector<std::string> places = text_places(nodes);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!is_text(nodes[i]) || nodes[i].value("role", "") == "heading") continue;
        const std::string words = nodes[i]["label"].get<std::string>();
        const auto was = was_at.find(words);
        if (was == was_at.end() || near_before.contains(words) || live.live(places[i])) continue;
        // Gone from a place it stood: it moved here, rather than stood still as the page moved.
        const bool left = std::ranges::any_of(
            was->second, [&](const std::string& place) { return !now_at.at(words).contains(place); });
        if (left && near_control(nodes[i], control, after)) come.push_back(nodes[i]);
    }
    return come;
}

namespace {

// No heading but the control's own label between `from` and `to`: the control's card.
bool same_card(const json& tree, const Box& control, double from, double to) {
    for (const json& node : page_nodes(tree)) {
        if (node.value("role", "") != "heading") continue;
        const Box h = box_of(node);
        if (h.y0 < control.y1 && h.y1 > control.y0) continue;
        if (h.y0 >= from && h.y1 <= to) return false;
    }
    return true;
}

}  // namespace

bool near_control(const json& text, const Box& control, const json& tree) {
    if (!wholly_in_window(text)) return false;
    const Box t = box_of(text);
    if (t.x0 < kPageLeft) return false;
    // In its row.
    if (t.y0 < control.y1 && t.y1 > control.y0) return true;
    if (t.y0 >= control.y1 - 1.0) return same_card(tree, control, control.y1, t.y0);
    const bool at_foot = control.y1 + kFootRoom > kWindowHeight;
    return at_foot && t.y1 <= control.y0 + 1.0 && t.y0 >= control.y0 - kOverRoom &&
           same_card(tree, control, t.y1, control.y0);
}

bool titles_card_of(const json& text, const Box& control, const json& tree) {
    if (text.value("role", "") != "heading" || text.value("level", 0) == 1) return false;
    if (!wholly_in_window(text)) return false;
    const Box t = box_of(text);
    return t.x0 >= kPageLeft && t.y1 <= control.y0 + 1.0 && t.y0 >= control.y0 - kOverRoom &&
           same_card(tree, control, t.y1, control.y0);
}

std::string name_of(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::None:
            return "nothing";
        case AnswerKind::Control:
            return "the control itself";
        case AnswerKind::Text:
            return "a text by the control";
        case AnswerKind::Opener:
            return "the keyboard back at the control that opened the form";
        case AnswerKind::WayBack:
            return "a way back at the press";
        case AnswerKind::Form:
            return "a form with the keyboard";
        case AnswerKind::Page:
            return "another page";
    }
    return "?";
}

bool says_refusal(const std::string& text) {
    const std::string words = lowered(text);
    // A staged display layout's standing description ("... closing Settings cannot cancel the
    // automatic restore.") says what Apply will do, not that anything was refused.
    if (words.starts_with("the layout is staged, not active.")) return false;
    for (const char* mark : {"not saved", "could not", "was not", "failed", "another program",
                             "refused", "cannot", "can't"}) {
        if (words.find(mark) != std::string::npos) return true;
    }
    return false;
}

}  // namespace settings::testing
