#pragma once

// Reading a press from the window's accessibility tree before and after it: what the press
// brought near its control, what lives on by itself (clocks, meters, signal strengths), and who
// holds the keyboard. The page is flat in the tree: a card is the run of nodes from its heading
// to the next, a row the nodes beside the control.

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace settings::testing {

constexpr double kWindowWidth = 1280.0;
constexpr double kWindowHeight = 800.0;

struct Box {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};
Box box_of(const nlohmann::json& node);
bool wholly_in_window(const nlohmann::json& node);
bool lies_on(const nlohmann::json& node, double x, double y);
bool is_text(const nlohmann::json& node);
bool pressable(const nlohmann::json& node);
// The sidebar and the search field are the shell's: the page's controls are the rest.
bool on_page(const std::string& id);

// The nodes of the page shown, in the tree's order, a list's closed choices left out.
std::vector<nlohmann::json> page_nodes(const nlohmann::json& tree);
// The level 1 heading of the page shown.
std::string page_title(const nlohmann::json& tree);

// Where each text of the page stands, named by the nearest heading or control before it and how
// many texts lie between: a name that keeps while the text's own words change.
std::vector<std::string> text_places(const std::vector<nlohmann::json>& nodes);

// The texts that change with nothing pressed, learnt from two readings of a page apart in time.
class LiveTexts {
  public:
    void learn(const nlohmann::json& first, const nlohmann::json& second);
    bool live(const std::string& place) const { return places_.contains(place); }
    const std::set<std::string>& places() const { return places_; }

  private:
    std::set<std::string> places_;
};

// The texts of `after` that `before` did not show (by their words), live ones left out.
std::vector<nlohmann::json> new_texts(const nlohmann::json& before, const nlohmann::json& after,
                                      const LiveTexts& live);

// The texts of `after` that stand where an answer to `control` belongs (near_control) in words
// `before` showed only elsewhere, live ones left out: an answer said again in the same words by
// the control just pressed, which took them from the control they answered before.
std::vector<nlohmann::json> texts_come_to(const nlohmann::json& before, const nlohmann::json& after,
                                          const Box& control, const LiveTexts& live);

// Whether `text` stands where an answer to `control` belongs: in its row, under it in its card
// (before the next heading), or right over it when it stands at the window's foot; wholly in
// the window.
bool near_control(const nlohmann::json& text, const Box& control, const nlohmann::json& tree);

// Whether `text` is the heading of the card `control` stands in, right over it: the card's name,
// which the card's state may change with the press (a refused layout's card), not an answer
// drawn away from the control. It is no answer by the control either.
bool titles_card_of(const nlohmann::json& text, const Box& control, const nlohmann::json& tree);

// How a press was answered, the weakest first.
// `Opener`: the control went with the form it closed, and the keyboard is back, in view, at the
// control that opened that form (a form's Cancel).
enum class AnswerKind { None, Control, Text, Opener, WayBack, Form, Page };
std::string name_of(AnswerKind kind);

// Whether the words are those of an answer to a press that did not go: a refusal or a failure.
bool says_refusal(const std::string& text);

}  // namespace settings::testing
