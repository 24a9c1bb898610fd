#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "actions/dispatch_receipt.hpp"
#include "actions/later_answer.hpp"
#include "collab/document.hpp"
#include "panes/kit/answer_place.hpp"
#include "panes/kit/control_saves.hpp"
#include "panes/kit/followed_files.hpp"
#include "panes/kit/named_save_answer.hpp"
#include "panes/kit/press_answer.hpp"
#include "panes/kit/press_record.hpp"
#include "payloads/setting_action.hpp"
#include "toolkit/single_child.hpp"
#include "toolkit/widget.hpp"
#include "ui/focus/focus_request.hpp"
#include "ui/widget/float_above.hpp"

namespace settings::panes {

// What every pane is: its state, a pure view of that state, and the work that changes it. The
// base owns the page the view builds and forwards layout, drawing, events and the child walks
// to it; a pane writes only its state, `sync_state` and `view`. UI thread only.
//
// The page is built at the first layout and again only after `state_changed`: an idle pane is
// never rebuilt. While the pane waits on work in flight (`set_waiting`), it asks the loop for a
// turn every 50 ms, so that a worker's result is taken without an input event; a pane that reads
// its device again after a while (`wake_at`) asks for a turn at that time, so that an idle window
// still shows the new reading.
class Pane : public mirn::toolkit::SingleChild, public mirn::ui::focus::FocusRequester {
  public:
    static constexpr std::chrono::milliseconds kWaitingTick{50};

    // The window replaces this page (the person opened another, or the section is built anew):
    // an answer the person has not seen goes to the next page of its kind. Not seen: never drawn
    // (the person left in the very turn it came), or first drawn in a frame that had not reached
    // the screen when they made the input that leaves. Not when the window itself goes.
    void leave();

    void sync(mirn::toolkit::SyncContext& context) final;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    // The child's deadline, or the waiting tick when that comes first.
    std::optional<mirn::toolkit::Deadline> next_wake_deadline() const override;
    // The receipt of the pane's latest setting dispatch, once.
    std::optional<mirn::actions::DispatchReceipt> take_pending() override;
    // A press on the page that was refused before the pane could answer it (or that the pane
    // answered without a word on its page) is said under the control pressed, brought into view,
    // until a later press is carried out; unless the pane says it in place itself. The answer
    // to a press made on a page of another kind is not this page's: it waits for a page of that
    // kind, which says it by its control when the person comes back.
    // The press is found by its serial (`press`): two presses of one action are each answered
    // by their own control.
    void control_answered(std::string_view resource, std::string_view action,
                          mirn::actions::PressId press,
                          const std::optional<std::string>& refusal) final;
    // A change of the page's control bound to `action` of `resource` is under way: the control
    // shows it waiting until it is answered.
    void control_pending(std::string_view resource, std::string_view action,
                         mirn::actions::PressId press,
                         const mirn::actions::LaterAnswer* answer) override;
    // Whether the page has been handed what its followed files hold now (FollowedFiles::
    // caught_up): for tests, which judge a page after another program's write.
    bool followed_files_caught_up() const { return !followed_ || followed_->caught_up(); }
    // Notes which control of the page queued each invocation the action host takes: its answer
    // stands by that control.
    std::optional<mirn::actions::ControlInvocation> take_control_invocation() override;
    // The control `hand_keyboard_to` named, once the page built after it shows it; null when
    // nothing was asked or the page does not show it.
    mirn::toolkit::Widget* take_focus_request() override;
    // The control `hand_keyboard_if_lost_to` named, when the keyboard found no other place.
    mirn::toolkit::Widget* take_focus_fallback() override;

    // The page, and the answers that stand over a control at the window's foot.
    void children(mirn::toolkit::ChildVisitor visit) const override;
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override;
    void mark_drawn() override;

  protected:
    Pane() = default;

    // Brings the state up to date: the results of work, the requests, the document's entries.
    virtual void sync_state(mirn::toolkit::SyncContext& context) = 0;
    // The page for the current state. Nothing but the state may decide what it shows.
    virtual mirn::toolkit::WidgetBox view() const = 0;

    // The application's control document as the last sync handed it (an empty one of the
    // pane's own before the first sync): the page's controls keep their values there.
    mirn::collab::Document& document() const { return *document_; }

    // Dispatches a setting the pane changed into its document as "settings.action", in the
    // application's name. A refusal is logged as "action dispatch failed" and changes nothing;
    // the pane does not wait for an answer.
    bool dispatch_setting(const actions::SettingsAction& action);

    // A setting shown in a control that writes the person's edit under "<key>.edit". A value a
    // setting action from outside left under the key wins and is shown in the control; else an
    // edit that differs from `current` is dispatched as the pane's change. Answers the value to
    // apply; none when nothing changed or the dispatch was refused (the control shows `current`
    // again).
    std::optional<bool> sync_setting_control(std::string_view key, bool current);
    std::optional<std::string> sync_setting_control(std::string_view key,
                                                    std::string_view current);
    // A literal would silently pick the boolean form.
    void sync_setting_control(std::string_view key, const char* current) = delete;

    // The save of the change the person made in the controls `ids` (their ids on the page, or
    // the control-document entries they keep their values in) begins, together with the controls
    // whose edits `sync_setting_control` took in this sync: each shows as waiting until the
    // answer is given, a refusal is said naming the first by its label, and the page's saves
    // begun after a refused one are withdrawn. The press that made the change (Activate) is
    // answered by it. Hand the answer to the save's runner (PreferenceSaves::run_answering); the
    // pane still shows the value in force itself once it is answered.
    mirn::actions::LaterAnswer control_save_began(std::vector<std::string> ids = {});
    // control_save_began for a save of settings whose failure the page words no further than
    // why: its refusal is given to whoever asked for the press's answer as the page says it,
    // "\"<label>\" was not saved: <why>", naming the first of the controls the page shows. Hand
    // it to PreferenceSaves::run_answering as well.
    NamedSaveAnswer setting_save_began(std::vector<std::string> ids = {});
    // A save begun with `control_save_began` was withdrawn by a Cancel before it ran: nothing of
    // it landed, and the page shows the value in force again.
    virtual void control_save_withdrawn() {}

    // Why the change of the page's control bound to `action` of `resource` has not answered, in
    // the page's words, where the page knows more than its answer does: a service that has not
    // answered yet, by its name. None: the control says only that it is not done yet.
    virtual std::optional<std::string> waiting_words(std::string_view resource,
                                                     std::string_view action) const {
        (void)resource;
        (void)action;
        return std::nullopt;
    }

    // The action host's answer to a press made on this page (or on an earlier page of its kind),
    // after the base has taken it: a pane that follows its own presses takes it here.
    virtual void press_answered(std::string_view resource, std::string_view action,
                                const std::optional<std::string>& refusal) {
        (void)resource;
        (void)action;
        (void)refusal;
    }
    // A pane that says a refused press beside the control pressed takes it here (worded by
    // `refusal_text`) and answers true; the top of the page then says nothing of it.
    virtual bool say_refusal_in_place(std::string_view resource, std::string_view action,
                                      const std::string& refusal) {
        (void)resource;
        (void)action;
        (void)refusal;
        return false;
    }
    // The same for the refused save of a change begun with `control_save_began` (`control` its
    // first id): a pane that says why beside the control itself answers true.
    virtual bool say_save_refusal_in_place(std::string_view control, std::string_view why) {
        (void)control;
        (void)why;
        return false;
    }
    // The refusal as a sentence: a setting's ("\"<id>\" was not saved: ...") naming the control
    // of the page by its label, any other after "That was not done: ".
    std::string refusal_text(std::string_view refusal) const;
    // The refusal of the press of the control bound to `action` of `resource`: a setting's as
    // "\"<label>\" was not saved: <refusal>", a button's as the refusal says it.
    std::string refusal_text(std::string_view resource, std::string_view action,
                             std::string_view refusal) const;

    // A reading of the pane's service succeeded: a refused press said by its control
    // that only said the service was away goes (panes/kit/service_refusal.hpp).
    void service_answered();

    // Says `text` in answer to the person's press of the page's control `control` (its
    // accessible id): every page built from now on shows it by that control (answer_place.hpp),
    // the first brought into view, until another answer or `withdraw_answer`. A pane says what
    // its own work came to here rather than at a place of its view: never above the page.
    // `in_place_of`: the control whose place `control` takes as the press is carried out (the
    // row below a removed one moves up into its place): whether the answer goes under or over
    // its control is judged where that one stands, not where `control` stands before the page
    // is built again.
    void answer_press(std::string control, std::string text,
                      std::optional<std::string> in_place_of = std::nullopt);
    // Whether the page's control `control` stands in the window, as the last layout placed it,
    // with too little room under it for an answer: there an answer stands over it.
    bool stands_at_window_foot(std::string_view control) const;
    void withdraw_answer();
    // A pane's standing answer, which it works out anew at every sync from its state: said by
    // its control (`answer_press`) when it changes, or when `anew` (the same words answer a new
    // press), and left alone while it stays; none withdraws the one it said.
    struct StandingAnswer {
        std::string control;
        std::string text;
        std::optional<std::string> in_place_of = std::nullopt;  // as `answer_press` takes it
        bool operator==(const StandingAnswer&) const = default;
    };
    void keep_answer(std::optional<StandingAnswer> wanted, bool anew = false);

    // The state changed: the page is built anew at the next layout.
    void state_changed();
    // The keyboard goes to the control with `id` once the page is built again: a press that
    // replaced the control holding it (a removal asking to be confirmed, a form opened far from
    // its button) hands it on rather than leaving nothing focused.
    void hand_keyboard_to(std::string id) { keyboard_to_ = std::move(id); }
    // The same, only when the page built after it leaves nothing holding the keyboard: a press
    // that took its own control away (a removal) hands the keyboard on without moving it from
    // a control that took the pressed one's place.
    void hand_keyboard_if_lost_to(std::string id) {
        keyboard_if_lost_to_ = std::move(id);
        fallback_asked_ = false;
    }
    void set_waiting(bool waiting) { waiting_ = waiting; }
    bool waiting() const { return waiting_; }
    // The pane has something to do at `at` (its next reading is due): the loop turns then even
    // when nothing else happens. None: no such time.
    void wake_at(std::optional<std::chrono::steady_clock::time_point> at) { wake_at_ = at; }

    // The page shows what is stored in `files`: while it is open, after another program (or this
    // one) wrote, replaced or removed one of them, `read` runs again off the UI thread and `show`
    // takes what it read at a later sync, so that the page shows what is stored. A pane names
    // each group of files it reads together, in its constructor; `read` takes nothing of the pane
    // but copies, and `show` changes only what differs (a page built anew drops an open list).
    template <class Read, class Show>
    void follow_files(std::vector<std::filesystem::path> files, Read read, Show show,
                      FollowedFiles::WhenUnreadable when_unreadable =
                          FollowedFiles::WhenUnreadable::KeepShown) {
        using Reading = std::invoke_result_t<Read&>;
        // A page that reads its settings from the preferences document says when it is unusable.
        if (!files.empty() && files == preferences_file()) say_unreadable_settings();
        if (!followed_) followed_ = std::make_unique<FollowedFiles>();
        followed_->add(
            std::move(files),
            [read = std::move(read)]() mutable -> FollowedFiles::Reading {
                return std::make_shared<Reading>(read());
            },
            [show = std::move(show)](FollowedFiles::Reading reading) mutable {
                show(std::move(*std::static_pointer_cast<Reading>(reading)));
            },
            when_unreadable);
    }
    // The page shows settings kept in the preferences document: while another program has left
    // it unusable (every reader then falls back to the defaults), the page says so at its head,
    // and what the person's next change will do to it (panes/kit/unreadable_settings.hpp).
    // follow_files of the document calls it; a page that shows such settings without following
    // the document calls it in its constructor.
    void say_unreadable_settings();
    // Whether a change of the person's on the page waits for its save (or a reading of the
    // page's own is under way). What another program stored meanwhile is shown once none waits,
    // read again then, so that it never replaces the waiting change and is never shown older
    // than what is stored.
    virtual bool holds_unsaved_change() const { return false; }

    // Draws the page under the pane's theme override, when it answers one.
    void draw_child(mirn::toolkit::Widget& child, mirn::toolkit::Canvas& canvas,
                    const mirn::toolkit::DrawContext& context,
                    const mirn::toolkit::PresenceContext& presence) override;

  private:
    // Builds the page for the current state in place of the shown one; what the person holds
    // open on the shown one stays open on the new one, and what its controls queued goes on.
    void replace_page();
    // The next invocation a control of the shown page queued, noted with the control's press.
    std::optional<mirn::actions::ControlInvocation> take_from_page();

    // An answer and the control it answers, with the side of it the answer takes.
    struct PlacedAnswer {
        PressAnswer said;
        std::optional<std::string> control;
        AnswerSide side = AnswerSide::Below;
        // A refusal as the press's answer gave it, kept also when the pane said it in its view
        // (by `control`): a page that says it already does not say it twice.
        std::optional<std::string> refusal;
        // A refusal that names its control by id ("\"<id>\" was not saved: ..."), worded on
        // each page built from it: the page it came to may not have been built yet.
        std::optional<std::string> naming_by_id;
        // The first frame drawn since it was said, which shows it (toolkit::seen_frames).
        std::optional<std::uint64_t> drawn_in;
    };
    // Says the answers an earlier page of this kind took and the person never saw.
    void say_unshown_answers();

    // Takes the answer of a press of this page's kind.
    void answer_here(std::string_view resource, std::string_view action,
                     mirn::actions::PressId press, const std::optional<std::string>& refusal);

    // Takes the answers of the controls' saves: a refusal becomes the press's answer.
    void take_control_answers();
    // Marks the waiting controls of `page` with why they wait; true when a mark changed.
    bool mark_waiting(mirn::toolkit::Widget& page) const;

    ControlSaves control_saves_;
    // The page: the view with the answers by the controls they answer.
    mirn::toolkit::WidgetBox page() const;
    void set_answer(PlacedAnswer& slot, std::optional<std::string> control, std::string text,
                    const std::optional<RecordedPress>& press = std::nullopt,
                    const std::optional<std::string>& in_place_of = std::nullopt);
    void place(mirn::toolkit::WidgetBox& page, const PlacedAnswer& slot) const;

    PlacedAnswer refused_;
    PlacedAnswer answered_;
    // An answer to a control at the window's foot, drawn over what stands above the control's
    // block and taking no room in the page: given room, it would push everything above it up by
    // its height, and the next press aimed where the person saw a control would land on another.
    // Made with the page that shows it (`page` is const, as the view is).
    struct FloatingAnswer {
        std::string control;
        std::unique_ptr<mirn::ui::widget::FloatAbove> note;
    };
    mutable std::vector<FloatingAnswer> floating_;
    std::vector<mirn::toolkit::LayoutNode> floating_nodes_;
    std::optional<StandingAnswer> standing_answer_;
    // The window's height at the last layout: an answer that would fall below it stands above.
    double window_height_ = 0.0;
    mutable mirn::collab::Document unsynced_;
    mirn::collab::Document* document_ = &unsynced_;
    mirn::toolkit::LayoutNode node_;
    std::optional<mirn::actions::DispatchReceipt> latest_dispatch_;
    // What the controls of a page built anew had queued and the action host had not taken yet,
    // oldest first: the press was taken, and goes on to be carried out or refused.
    std::deque<mirn::actions::ControlInvocation> queued_by_replaced_page_;
    std::optional<std::string> keyboard_to_;
    std::optional<std::string> keyboard_if_lost_to_;
    // The layout after the page was built has been through: a fallback left then is dropped.
    bool fallback_asked_ = false;
    bool view_stale_ = true;
    bool synced_once_ = false;
    // The kind of page (its type name), known from the first sync: the answers it leaves unshown
    // are kept under it.
    std::string kind_;
    // The control-document entries of the person's edits `sync_setting_control` took in this
    // sync, for the save that follows.
    std::vector<std::string> edited_;
    bool waiting_ = false;
    std::optional<std::chrono::steady_clock::time_point> wake_at_;
    // Why the preferences document cannot be used, while the page says so.
    std::optional<std::string> unreadable_settings_;
    bool follows_settings_ = false;
    // Declared last: its thread ends before anything else of the pane goes.
    std::unique_ptr<FollowedFiles> followed_;
};

}  // namespace settings::panes
