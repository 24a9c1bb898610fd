#include "panes/kit/pane.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <utility>

#include "panes/kit/carried_interaction.hpp"
#include "panes/kit/landing_hand_on.hpp"
#include "panes/kit/sentence.hpp"
#include "panes/kit/service_refusal.hpp"
#include "panes/kit/unreadable_settings.hpp"
#include "payloads/operation_commands.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/setting_entries.hpp"
#include "resources/resource_tree.hpp"
#include "resources/setting_dispatch.hpp"
#include "toolkit/seen_frames.hpp"
#include "ui/focus/focus_order.hpp"
#include "ui/host/vocabulary.hpp"
#include "ui/layout/session.hpp"
#include "ui/render/frame_context.hpp"
#include "ui/theme/theme.hpp"
#include "ui/widget/column.hpp"
#include "ui/widget/text.hpp"
#include "view_builders/view_builders.hpp"

namespace settings::panes {

void Pane::sync(mirn::toolkit::SyncContext& context) {
    document_ = &context.document();
    if (!synced_once_) {
        synced_once_ = true;
        kind_ = std::string(type_name());
        control_saves_.resume(kind_);
        // Older than what came of presses while another page was open.
        say_unshown_answers();
        // What came of presses made on a page of this kind while another page was open.
        for (const WaitingAnswer& kept : take_kept_for_section(type_name())) {
            control_answered(kept.resource, kept.action, kept.press, kept.refusal);
        }
    }
    edited_.clear();
    // Answers that came since the last sync first, so that the pane's own sync sees what a
    // withdrawn save left; then those of the saves the sync made at once.
    take_control_answers();
    sync_state(context);
    take_control_answers();
    if (followed_) followed_->deliver(holds_unsaved_change());
    // Why a control waits changes while it waits: another program takes the lock, or lets go.
    if (control_saves_.waiting() && child() != nullptr && mark_waiting(*child())) {
        mark_structure_dirty();
    }
    // A page gone stale is replaced here rather than at layout: the loop checks focus and
    // pointer capture against the tree before it builds the layout, so a page dropped during
    // the build would leave them on widgets that no longer exist.
    if (view_stale_ && child() != nullptr) {
        view_stale_ = false;
        replace_page();
    }
    // A refusal told before the page showed its control names it once the page shows it; the
    // page is built again at the layout of this turn.
    if (child() != nullptr) {
        if (auto named = control_saves_.take_nameable(*child())) {
            const std::optional<RecordedPress> press = recorded_press(named->press);
            set_answer(refused_, press ? std::optional(press->control) : std::nullopt,
                       refusal_text(named->resource, named->action, named->refusal), press);
            refused_.refusal = named->refusal;
            state_changed();
        }
    }
    SingleChild::sync(context);
}

void Pane::leave() {
    if (kind_.empty()) return;
    for (PlacedAnswer* slot : {&refused_, &answered_}) {
        if (!slot->said.text()) continue;
        if (slot->drawn_in && mirn::toolkit::seen_frames::seen(*slot->drawn_in)) continue;
        keep_unshown(kind_, {.refusal = slot == &refused_,
                             .control = slot->control,
                             .text = *slot->said.text(),
                             .given = slot->refusal,
                             .naming_by_id = slot->naming_by_id});
    }
}

void Pane::say_unshown_answers() {
    for (UnshownAnswer& kept : take_unshown(kind_)) {
        PlacedAnswer& slot = kept.refusal ? refused_ : answered_;
        set_answer(slot, std::move(kept.control), std::move(kept.text));
        slot.refusal = std::move(kept.given);
        slot.naming_by_id = std::move(kept.naming_by_id);
    }
}

bool Pane::dispatch_setting(const actions::SettingsAction& action) {
    auto context = settings_action_context(std::string(actions::kResourceAppId),
                                           std::string(actions::kResourceAppName), action);
    auto receipt = dispatch_with_context(*document_, actions::command::kSettingsAction, action,
                                         std::move(context), std::nullopt);
    if (!receipt) return false;
    latest_dispatch_ = std::move(*receipt);
    return true;
}

namespace {

using mirn::collab::ObjId;
using mirn::collab::ScalarValue;

constexpr std::string_view kEditSuffix = ".edit";

std::string edit_key(std::string_view key) { return std::string(key) + std::string(kEditSuffix); }

actions::SettingsAction set_setting(std::string_view key, actions::SettingValue value) {
    return actions::setting::SetSetting{std::string(key), std::move(value)};
}

}  // namespace

std::optional<bool> Pane::sync_setting_control(std::string_view key, bool current) {
    mirn::collab::Document& doc = *document_;
    const std::string edit = edit_key(key);
    if (auto outside = take_setting_change(doc, key, current)) {
        (void)doc.put(ObjId::root(), edit, ScalarValue(*outside));
        return outside;
    }
    const std::uint8_t moved = doc_bool(doc, ObjId::root(), edit);
    if (moved == kDocAbsent || (moved == kDocTrue) == current) return std::nullopt;
    if (!dispatch_setting(set_setting(key, actions::setting_value::Bool{moved == kDocTrue}))) {
        (void)doc.put(ObjId::root(), edit, ScalarValue(current));
        return std::nullopt;
    }
    edited_.push_back(edit);
    return moved == kDocTrue;
}

std::optional<std::string> Pane::sync_setting_control(std::string_view key,
                                                      std::string_view current) {
    mirn::collab::Document& doc = *document_;
    const std::string edit = edit_key(key);
    if (auto outside = take_setting_change(doc, key, current)) {
        (void)doc.put(ObjId::root(), edit, ScalarValue(*outside));
        return outside;
    }
    std::optional<std::string> moved = doc_text(doc, ObjId::root(), edit);
    if (!moved || *moved == current) return std::nullopt;
    if (!dispatch_setting(set_setting(key, actions::setting_value::Text{*moved}))) {
        (void)doc.put(ObjId::root(), edit, ScalarValue(std::string(current)));
        return std::nullopt;
    }
    edited_.push_back(edit);
    return moved;
}

std::optional<mirn::actions::DispatchReceipt> Pane::take_pending() {
    if (latest_dispatch_) return std::exchange(latest_dispatch_, std::nullopt);
    return SingleChild::take_pending();
}

void Pane::replace_page() {
    // A sync may build the page anew before the action host's next turn takes what its controls
    // queued: the window syncs the page it leaves before it opens another, and a switch's own
    // press, its value written where the page reads it, makes the page due to be built anew. The
    // old page's controls would take the presses with them, unsaid, the switch having drawn
    // itself turned. One a press; the bound only keeps a faulty control from holding the pane.
    constexpr std::size_t kMostQueued = 64;
    while (queued_by_replaced_page_.size() < kMostQueued) {
        std::optional<mirn::actions::ControlInvocation> queued = take_from_page();
        if (!queued) break;
        queued_by_replaced_page_.push_back(std::move(*queued));
    }
    mirn::toolkit::WidgetBox page = this->page();
    if (child() != nullptr) {
        // A form or a question that a press brought takes the keyboard, unless the pane named
        // another control for it.
        if (!keyboard_to_) keyboard_to_ = landing_shown_anew(*child(), *page);
        carry_interaction(*child(), *page);
    }
    set_child(std::move(page));
}

namespace {

// Whether a text of the page already says `words`.
bool page_says(const mirn::toolkit::Widget& widget, std::string_view words) {
    if (const auto* text = dynamic_cast<const mirn::ui::widget::Text*>(&widget);
        text != nullptr && text->text().find(words) != std::string::npos) {
        return true;
    }
    bool found = false;
    widget.children([&](const mirn::toolkit::Widget& child) {
        found = page_says(child, words);
        return found ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

constexpr std::string_view kNotDone = "That was not done: ";

// Whether `refusal` is a setting's, in the form every page says it in: "\"<name>\" was not
// saved: <why>".
bool names_unsaved_setting(std::string_view refusal) {
    if (!refusal.starts_with('"')) return false;
    const std::size_t close = refusal.find('"', 1);
    return close != std::string_view::npos &&
           refusal.substr(close).starts_with(control_not_saved("", "").substr(1));
}

// A refusal that names the setting key of a control on the page ("text.check_spelling" was
// not saved: ...") names the control as the person sees it instead.
std::string in_page_words(const mirn::toolkit::Widget& page, std::string_view refusal) {
    if (!refusal.starts_with('"')) return std::string(refusal);
    const std::size_t close = refusal.find('"', 1);
    if (close == std::string_view::npos) return std::string(refusal);
    const std::optional<std::string> label = control_label(page, refusal.substr(1, close - 1));
    if (!label) return std::string(refusal);
    return '"' + *label + std::string(refusal.substr(close));
}

}  // namespace

void Pane::control_pending(std::string_view resource, std::string_view action,
                           mirn::actions::PressId press,
                           const mirn::actions::LaterAnswer* answer) {
    SingleChild::control_pending(resource, action, press, answer);
    // Marked on the page shown, not a page built anew: a control whose change the host holds
    // keeps what the person set in it, which the pane's state does not hold yet.
    if (control_saves_.pending(resource, action, answer) && child() != nullptr) {
        mark_waiting(*child());
        mark_structure_dirty();
    }
}

mirn::actions::LaterAnswer Pane::control_save_began(std::vector<std::string> ids) {
    for (std::string& edited : std::exchange(edited_, {})) ids.push_back(std::move(edited));
    state_changed();
    return control_saves_.begin(std::move(ids));
}

NamedSaveAnswer Pane::setting_save_began(std::vector<std::string> ids) {
    for (std::string& edited : std::exchange(edited_, {})) ids.push_back(std::move(edited));
    state_changed();
    // Named now, on the page the person changed: the save may answer once it has gone.
    std::optional<std::string> label;
    for (const std::string& id : ids) {
        if (child() != nullptr) label = control_label(*child(), id);
        if (label) break;
    }
    NamedSaveAnswer named{control_saves_.begin(std::move(ids), label.has_value()), {}};
    if (label) {
        named.refusal_words = [label = *label](std::string_view why) {
            return control_not_saved(label, why);
        };
    }
    return named;
}

void Pane::take_control_answers() {
    const ControlSaves::Answers answers = control_saves_.take_answers();
    if (answers.changed) state_changed();
    if (answers.cancelled) control_save_withdrawn();
    if (answers.saved && refused_.said.text()) refused_.said.clear();
    if (!answers.refused) return;
    if (say_save_refusal_in_place(answers.refused->control, answers.refused->why)) return;
    if (answers.refused->named) {
        set_answer(refused_, answers.refused->control, as_sentence(answers.refused->why));
        refused_.refusal.reset();
        refused_.naming_by_id.reset();
        return;
    }
    std::string refusal = control_not_saved(answers.refused->control, answers.refused->why);
    set_answer(refused_, answers.refused->control, refusal_text(refusal));
    refused_.refusal.reset();
    refused_.naming_by_id = std::move(refusal);
}

void Pane::control_answered(std::string_view resource, std::string_view action,
                            mirn::actions::PressId press_id,
                            const std::optional<std::string>& refusal) {
    SingleChild::control_answered(resource, action, press_id, refusal);
    const std::optional<RecordedPress> press = recorded_press(press_id);
    // Answered, the change no longer waits on any page of its kind, one not yet shown too.
    if (press) ControlSaves::forget_left_change(press->section, resource, action);
    if (press && !press->section.empty() && press->section != type_name()) {
        // Pressed on another page, which the person left before the answer came: said there
        // when they come back, never here, where nothing was pressed. A change dropped behind
        // a refusal leaves that refusal to be said.
        if (!refusal || *refusal != mirn::ui::host::kWithdrawnBehindRefusal) {
            keep_for_section(press->section, resource, action, press_id, refusal);
        }
        return;
    }
    answer_here(resource, action, press_id, refusal);
    press_answered(resource, action, refusal);
}

void Pane::answer_here(std::string_view resource, std::string_view action,
                       mirn::actions::PressId press_id,
                       const std::optional<std::string>& refusal) {
    if (control_saves_.answered(resource, action) && child() != nullptr) {
        mark_waiting(*child());
        mark_structure_dirty();
    }
    control_saves_.drop_unnamed();
    const std::optional<RecordedPress> press = recorded_press(press_id);
    // A change dropped behind a refused one leaves the refusal this page shows said: the
    // person reads why once, never a second refusal stacked under the first. Where this page
    // shows none (it was said on a page the person has left since), or the pane said it in
    // place by another control, the dropped change is said by its own control: nothing else
    // there tells that it did not land.
    const bool said_in_place_by_it = !refused_.said.text() && refused_.refusal && press &&
                                     refused_.control == press->control;
    if (refusal && *refusal == mirn::ui::host::kWithdrawnBehindRefusal &&
        (refused_.said.text() || said_in_place_by_it)) {
        return;
    }
    if (!refusal) {
        refused_.refusal.reset();
        if (!refused_.said.text()) return;
        refused_.said.clear();
        state_changed();
        return;
    }
    if (say_refusal_in_place(resource, action, *refusal)) {
        // Kept to tell what the page shows, and by which control; `place` says nothing of it
        // while `said` is empty.
        if (!refused_.said.text()) {
            refused_.refusal = *refusal;
            refused_.control = press ? std::optional(press->control) : std::nullopt;
        }
        return;
    }
    std::optional<std::string> control;
    if (press) control = press->control;
    // A press whose control is not known (gone with an earlier page) is answered by the control
    // that holds the keyboard, which took its place.
    if (!control && child() != nullptr) control = focused_control(*child());
    set_answer(refused_, std::move(control), refusal_text(resource, action, *refusal), press);
    refused_.refusal = *refusal;
    if (refusal->starts_with('"')) refused_.naming_by_id = *refusal;
    if (!refusal->starts_with('"') &&
        (child() == nullptr || !bound_control_label(*child(), resource, action))) {
        control_saves_.name_later(
            {std::string(resource), std::string(action), press_id, std::string(*refusal)});
    }
}

void Pane::service_answered() {
    std::optional<std::string> refused = refused_.said.text();
    if (!drop_when_service_answers(refused)) return;
    refused_.said.clear();
    state_changed();
}

std::string Pane::refusal_text(std::string_view refusal) const {
    const std::string worded =
        child() != nullptr ? in_page_words(*child(), refusal) : std::string(refusal);
    // A setting's refusal that names it by its label (the page put it in place of the key, or
    // the save named it so) says all there is to say.
    if (worded != refusal || names_unsaved_setting(worded)) return as_sentence(worded);
    return std::string(kNotDone) + as_sentence(worded);
}

std::string Pane::refusal_text(std::string_view resource, std::string_view action,
                               std::string_view refusal) const {
    // A refusal that names its control already is worded as it stands.
    if (refusal.starts_with('"') || child() == nullptr) return refusal_text(refusal);
    const std::optional<PressedControl> control = bound_control(*child(), resource, action);
    if (!control) return refusal_text(refusal);
    // A button's press is answered in the very words said of it, under the button: it changed
    // no setting that could be named. A setting is named by its label, in one form on every page.
    if (!control->setting) return std::string(refusal);
    return as_sentence(control_not_saved(control->label, refusal));
}

void Pane::answer_press(std::string control, std::string text,
                        std::optional<std::string> in_place_of) {
    set_answer(answered_, std::move(control), std::move(text), std::nullopt, in_place_of);
}

void Pane::withdraw_answer() {
    if (!answered_.said.text()) return;
    answered_.said.clear();
    state_changed();
}

void Pane::keep_answer(std::optional<StandingAnswer> wanted, bool anew) {
    if (!anew && wanted == standing_answer_) return;
    if (wanted) {
        answer_press(wanted->control, wanted->text, wanted->in_place_of);
    } else if (standing_answer_) {
        withdraw_answer();
    }
    standing_answer_ = std::move(wanted);
}

namespace {

// Room an answer takes under its control: two lines of a hint and the gap before it. A control
// with less than this between it and the window's foot has its answer over it.
constexpr double kAnswerRoom = 56.0;

// Where the person sees the control at the window's foot, an answer under it would be out of
// sight.
bool at_window_foot(const mirn::toolkit::Rect& box, double window) {
    return window > 0.0 && box.y0 >= 0.0 && box.y1 <= window && box.y1 + kAnswerRoom > window;
}

std::optional<std::string> accessible_id(const mirn::toolkit::Widget& widget) {
    auto node = widget.accessibility();
    if (!node || !node->id || node->id->empty()) return std::nullopt;
    return std::move(node->id);
}

// Takes the first invocation a control under `widget` queued, in the order of the tree's own
// walk, and the control that queued it. Only controls (leaves) queue invocations: a container
// answers for its children.
std::optional<mirn::actions::ControlInvocation> take_traced(mirn::toolkit::Widget& widget,
                                                            const mirn::toolkit::Widget*& source) {
    bool has_children = false;
    std::optional<mirn::actions::ControlInvocation> taken;
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        has_children = true;
        taken = take_traced(child, source);
        return taken ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    if (taken || has_children) return taken;
    taken = widget.take_control_invocation();
    if (taken) source = &widget;
    return taken;
}

}  // namespace

std::optional<mirn::actions::ControlInvocation> Pane::take_control_invocation() {
    if (queued_by_replaced_page_.empty()) return take_from_page();
    mirn::actions::ControlInvocation next = std::move(queued_by_replaced_page_.front());
    queued_by_replaced_page_.pop_front();
    return next;
}

std::optional<mirn::actions::ControlInvocation> Pane::take_from_page() {
    if (child() == nullptr) return std::nullopt;
    const mirn::toolkit::Widget* source = nullptr;
    std::optional<mirn::actions::ControlInvocation> taken = take_traced(*child(), source);
    if (!taken || source == nullptr) return taken;
    if (std::optional<std::string> control = accessible_id(*source)) {
        taken->press = record_press(taken->resource, taken->action,
                                    RecordedPress{std::move(*control), source->get_rect(),
                                                  window_height_, std::string(type_name())});
    }
    return taken;
}

void Pane::set_answer(PlacedAnswer& slot, std::optional<std::string> control, std::string text,
                      const std::optional<RecordedPress>& press,
                      const std::optional<std::string>& in_place_of) {
    slot.side = AnswerSide::Below;
    // Where the control stands on the page shown (or the one whose place it takes), else where
    // it stood when it was pressed (the page it was pressed on may have gone with its pane).
    std::optional<mirn::toolkit::Rect> box;
    double window = window_height_;
    if (in_place_of && child() != nullptr) box = control_box(*child(), *in_place_of);
    if (!box && control && child() != nullptr) box = control_box(*child(), *control);
    if (!box && press && control && press->control == *control) {
        box = press->box;
        if (window <= 0.0) window = press->window_height;
    }
    if (box && at_window_foot(*box, window)) slot.side = AnswerSide::Above;
    slot.control = std::move(control);
    slot.said.set(std::move(text));
    slot.naming_by_id.reset();
    slot.drawn_in.reset();
    state_changed();
}

bool Pane::stands_at_window_foot(std::string_view control) const {
    if (child() == nullptr) return false;
    const std::optional<mirn::toolkit::Rect> box = control_box(*child(), control);
    return box && at_window_foot(*box, window_height_);
}

void Pane::place(mirn::toolkit::WidgetBox& page, const PlacedAnswer& slot) const {
    if (!slot.said.text()) return;
    // A pane that answered the press itself shows its answer where it belongs. Asked of the
    // view just built, before any answer of the base's is in it: the page shown may hold this
    // very refusal, said for an earlier press of another control.
    if (slot.refusal && page_says(*page, *slot.refusal)) return;
    // Worded on the page it stands on, which names the control by the label it shows (an item
    // of a long list is built for it first); as it was worded when said, when this page cannot.
    std::string text = *slot.said.text();
    if (slot.naming_by_id) {
        if (slot.control) (void)page->build_node_with_id(*slot.control);
        const std::string worded = in_page_words(*page, *slot.naming_by_id);
        if (worded != *slot.naming_by_id) text = as_sentence(worded);
    }
    WidgetBox answer = answer_text(text, slot.said.take_fresh());
    if (slot.control && slot.side == AnswerSide::Above) {
        (void)page->build_node_with_id(*slot.control);
        if (control_box(*page, *slot.control)) {
            floating_.push_back(
                {*slot.control, std::make_unique<mirn::ui::widget::FloatAbove>(std::move(answer))});
            return;
        }
    }
    if (slot.control && place_by_control(*page, *slot.control, answer, slot.side)) return;
    // Its control is not on this page: said at the page's foot, never over the page.
    if (auto* column = dynamic_cast<mirn::ui::widget::Column*>(page.get())) {
        column->push(std::move(answer));
        return;
    }
    WidgetList rows;
    rows.push_back(std::move(page));
    rows.push_back(std::move(answer));
    page = page_column(std::move(rows));
}

namespace {

// `notice` at the head of `page`, before anything the page says.
void say_first(WidgetBox& page, WidgetBox notice) {
    if (auto* column = dynamic_cast<mirn::ui::widget::Column*>(page.get())) {
        column->insert(0, std::move(notice));
        return;
    }
    WidgetList rows;
    rows.push_back(std::move(notice));
    rows.push_back(std::move(page));
    page = page_column(std::move(rows));
}

}  // namespace

mirn::toolkit::WidgetBox Pane::page() const {
    floating_.clear();
    WidgetBox page = view();
    if (!page) return page;
    if (unreadable_settings_) {
        say_first(page, card(kSettingsUnreadTitle, hint_text(*unreadable_settings_)));
    }
    mark_waiting(*page);
    place(page, refused_);
    place(page, answered_);
    return page;
}

void Pane::say_unreadable_settings() {
    if (std::exchange(follows_settings_, true)) return;
    unreadable_settings_ = unreadable_settings_words();
    follow_files(preferences_file(), [] { return unreadable_settings_words(); },
                 [this](std::optional<std::string> words) {
                     if (words == unreadable_settings_) return;
                     unreadable_settings_ = std::move(words);
                     state_changed();
                 },
                 FollowedFiles::WhenUnreadable::Read);
}

bool Pane::mark_waiting(mirn::toolkit::Widget& page) const {
    return control_saves_.mark(page, [this](std::string_view resource, std::string_view action) {
        return waiting_words(resource, action);
    });
}

mirn::toolkit::Widget* Pane::take_focus_request() {
    // A fallback is for the layout of the page built after it, only.
    if (keyboard_if_lost_to_ && !view_stale_ && std::exchange(fallback_asked_, true)) {
        keyboard_if_lost_to_.reset();
    }
    // Asked after every layout: the page the request was made for is the one built after it.
    if (!keyboard_to_ || view_stale_ || child() == nullptr) return nullptr;
    const std::string id = *std::exchange(keyboard_to_, std::nullopt);
    return mirn::ui::focus::focusable_with_id(*child(), id);
}

mirn::toolkit::Widget* Pane::take_focus_fallback() {
    if (!keyboard_if_lost_to_ || view_stale_ || child() == nullptr) return nullptr;
    const std::string id = *std::exchange(keyboard_if_lost_to_, std::nullopt);
    return mirn::ui::focus::focusable_with_id(*child(), id);
}

void Pane::state_changed() {
    view_stale_ = true;
    mark_structure_dirty();
}

mirn::toolkit::LayoutNode Pane::build_layout(mirn::toolkit::LayoutContext& context) {
    mirn::ui::layout::Session* session = mirn::ui::layout::Session::find(context);
    if (session == nullptr) return {};
    if (view_stale_ || child() == nullptr) {
        view_stale_ = false;
        // The new page is laid out right here: no further pass is needed for it.
        built_ = false;
        replace_page();
    }
    std::vector<mirn::toolkit::LayoutNode> nodes;
    if (child() != nullptr) {
        if (mirn::toolkit::LayoutNode page = child()->build_layout(context); page.is_valid()) {
            nodes.push_back(page);
        }
    }
    // A list builds its items as they come into view, here: those waiting are marked as built.
    if (control_saves_.waiting() && child() != nullptr) (void)mark_waiting(*child());
    // After the page, and of no height: they take no room in it.
    floating_nodes_.clear();
    for (const FloatingAnswer& floating : floating_) {
        floating_nodes_.push_back(floating.note->build_layout(context));
        nodes.push_back(floating_nodes_.back());
    }
    mirn::ui::layout::Style style;
    style.width = mirn::ui::layout::Dimension::percent(100);
    node_ = session->add_node(style, nodes);
    window_height_ = session->viewport().height;
    session->register_widget(node_, *this);
    built_ = true;
    return node_;
}

void Pane::apply_layout(const mirn::toolkit::ComputedLayout& layout, mirn::toolkit::Point origin) {
    const mirn::ui::layout::Session* session = mirn::ui::layout::Session::find(layout);
    if (session == nullptr || !node_.is_valid()) {
        rect_ = {origin.x, origin.y, origin.x, origin.y};
        return;
    }
    rect_ = session->place(node_, origin);
    if (child() == nullptr) return;
    child()->apply_layout(layout, {rect_.x0, rect_.y0});
    for (const FloatingAnswer& floating : floating_) {
        // Its foot on the top of the block the control is in, where an answer given room
        // would have stood.
        const std::optional<mirn::toolkit::Rect> block = block_box(*child(), floating.control);
        const double foot = block ? block->y0 : rect_.y1;
        floating.note->place_above(layout, {rect_.x0, foot});
    }
}

void Pane::children(mirn::toolkit::ChildVisitor visit) const {
    if (child() != nullptr && visit(*child()) == mirn::toolkit::Walk::Stop) return;
    for (const FloatingAnswer& floating : floating_) {
        if (visit(*floating.note) == mirn::toolkit::Walk::Stop) return;
    }
}

void Pane::children_mut(mirn::toolkit::ChildVisitorMut visit) {
    if (child() != nullptr && visit(*child()) == mirn::toolkit::Walk::Stop) return;
    for (FloatingAnswer& floating : floating_) {
        if (visit(*floating.note) == mirn::toolkit::Walk::Stop) return;
    }
}

void Pane::mark_drawn() {
    SingleChild::mark_drawn();
    // The page drawn is built after the last answer said: it shows that answer.
    if (!view_stale_) {
        const std::uint64_t frame = mirn::toolkit::seen_frames::last_drawn();
        for (PlacedAnswer* slot : {&refused_, &answered_}) {
            if (!slot->drawn_in) slot->drawn_in = frame;
        }
    }
    for (FloatingAnswer& floating : floating_) floating.note->mark_drawn();
}

std::optional<mirn::toolkit::Deadline> Pane::next_wake_deadline() const {
    std::optional<mirn::toolkit::Deadline> deadline = SingleChild::next_wake_deadline();
    auto consider = [&](std::chrono::steady_clock::time_point at) {
        if (!deadline || at < deadline->time_point()) deadline = mirn::toolkit::Deadline::from(at);
    };
    // A save of a control's change answers on the writer's thread: the page looks for it.
    if (waiting_ || control_saves_.waiting()) {
        consider(std::chrono::steady_clock::now() + kWaitingTick);
    }
    if (wake_at_) consider(*wake_at_);
    return deadline;
}

void Pane::draw_child(mirn::toolkit::Widget& page, mirn::toolkit::Canvas& canvas,
                      const mirn::toolkit::DrawContext& context,
                      const mirn::toolkit::PresenceContext& presence) {
    const std::shared_ptr<const mirn::toolkit::Theme> override_theme = theme_override();
    const auto* theme = dynamic_cast<const mirn::ui::theme::Theme*>(override_theme.get());
    const mirn::ui::render::FrameContext* frame = mirn::ui::render::FrameContext::find(context);
    const auto draw = [&](const mirn::toolkit::DrawContext& drawn_with) {
        page.draw_with_presence(canvas, drawn_with, presence);
        // Over the page, which they cover where they stand.
        for (FloatingAnswer& floating : floating_) {
            floating.note->draw_with_presence(canvas, drawn_with, presence);
        }
    };
    if (theme == nullptr || frame == nullptr) {
        draw(context);
        return;
    }
    const mirn::ui::render::FrameContext themed(*theme, frame->scale(), frame->text(),
                                                frame->now());
    draw(themed);
}

}  // namespace settings::panes
