#pragma once

// The answer of a save of a page's setting, with the words its refusal is given in for whoever
// asked for the press's answer (a script that pressed the control and polls it): those the page
// says it in, naming the control by its label, where whoever runs the save knows only why it
// failed.

#include <functional>
#include <string>
#include <string_view>

#include "actions/later_answer.hpp"

namespace settings::panes {

struct NamedSaveAnswer {
    mirn::actions::LaterAnswer answer;
    // The refusal as said, from why the save failed; none: why as it stands.
    std::function<std::string(std::string_view why)> refusal_words;
};

}  // namespace settings::panes
