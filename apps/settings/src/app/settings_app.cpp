#include "app/settings_app.hpp"

#include <chrono>
#include <utility>

#include "account_probe/account_prober.hpp"
#include "accounts/account_files.hpp"
#include "accounts/mutation_journal.hpp"
#include "app/deep_links.hpp"
#include "app/pane_table.hpp"
#include "app/search_field.hpp"
#include "app/section_content.hpp"
#include "app/snapshot.hpp"
#include "app/window_theme.hpp"
#include "commands/served_commands.hpp"
#include "json/json.hpp"
#include "panes/kit/pane.hpp"
#include "resources/resource_tree.hpp"
#include "rt/app.hpp"
#include "resources/setting_dispatch.hpp"
#include "resources/spec_builders.hpp"
#include "settings_store/deferred_saves.hpp"
#include "settings_store/document_watch.hpp"
#include "shell/navigation_list.hpp"
#include "shell/search_provider.hpp"
#include "sidebar/section_entries.hpp"
#include "toolkit/scroll_view.hpp"
#include "toolkit/wake_handle.hpp"
#include "ui/controls/text_input.hpp"
#include "ui/focus/tab_group.hpp"
#include "ui/layout/session.hpp"

namespace settings {
namespace {

using mirn::ui::widget::AppShell;

// Runs first, so that nothing reads a half-applied account change. Moving the vault's key into
// the Secret Service asks the service, which may answer late or never: the start does not wait
// for it, and the runtime owns the thread and joins it at exit.
std::optional<std::filesystem::path> recovered(std::optional<std::filesystem::path> dir) {
    if (auto folder = accounts::roll_back_interrupted_account_mutation(dir)) {
        static_cast<void>(mirn::rt::app::app().spawn_blocking(
            [folder = std::move(*folder)] { accounts::move_vault_key_to_preferred_place(folder); }));
    }
    return dir;
}

// How far the sidebar is scrolled: the one built when another section is selected starts
// there, so that the row just pressed stays under the pointer.
double scroll_offset_of(const mirn::toolkit::Widget* widget) {
    if (widget == nullptr) return 0.0;
    if (const mirn::toolkit::ScrollView* view = widget->as_scrollable()) return view->offset().y;
    double found = 0.0;
    widget->children([&](const mirn::toolkit::Widget& child) {
        found = scroll_offset_of(&child);
        return found > 0.0 ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

// The row Tab enters the sidebar at: the selected section's.
mirn::toolkit::Widget* sidebar_entry(mirn::toolkit::Widget& widget) {
    if (auto* group = dynamic_cast<mirn::ui::focus::TabGroup*>(&widget)) return group->tab_entry();
    mirn::toolkit::Widget* found = nullptr;
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        found = sidebar_entry(child);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

// The page in the content area: the pane under the section's header.
panes::Pane* shown_pane(mirn::toolkit::Widget& widget) {
    if (auto* pane = dynamic_cast<panes::Pane*>(&widget)) return pane;
    panes::Pane* found = nullptr;
    widget.children_mut([&](mirn::toolkit::Widget& child) {
        found = shown_pane(child);
        return found != nullptr ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

bool holds_keyboard(const mirn::toolkit::Widget& widget) {
    if (widget.is_focused()) return true;
    bool found = false;
    widget.children([&](const mirn::toolkit::Widget& child) {
        found = holds_keyboard(child);
        return found ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
    });
    return found;
}

}  // namespace

SettingsApp::SettingsApp(std::optional<std::filesystem::path> accounts_dir)
    : accounts_dir_(recovered(std::move(accounts_dir))),
      section_requests_(SectionRequests::create(kNoSection)),
      search_cell_(SearchText::create(std::string())),
      search_catalog_(section_entries()),
      accounts_(accounts_dir_),
      account_requests_(mirn::toolkit::LocalState<AccountRequest>::create(AccountRequest{})),
      device_mesh_requests_(
          mirn::toolkit::LocalState<DeviceMeshRequest>::create(DeviceMeshRequest{})),
      provider_notices_(
          mirn::toolkit::LocalState<std::optional<std::string>>::create(std::nullopt)),
      prober_(std::make_shared<const account_probe::DefaultAccountProber>()),
      operation_status_(
          mirn::toolkit::LocalState<OperationStatus>::create(operation_status::Idle{})),
      operation_requests_(mirn::toolkit::LocalState<OperationRequest>::create(OperationRequest{})),
      executor_(DeviceLocalCells{operation_status_, operation_requests_, device_mesh_requests_},
                static_cast<DeviceLocalHost&>(*this), pane_operations()),
      window_theme_(saved_window_theme()),
      theme_generation_(mirn::settings_store::document_generation()) {
    // Another program on the same home may save the settings at any moment: the window takes a
    // turn, and an open page follows what is stored.
    document_watch_ = mirn::settings_store::watch_document(
        [wake = mirn::toolkit::WakeHandle::create()] { wake.wake(); });
}

SettingsApp::~SettingsApp() {
    // Changes that wait for another program's lock on the preferences land before the program
    // ends when that lock comes free in time; the others are given up and logged, so that the
    // program still ends promptly.
    mirn::settings_store::finish_saves();
}

mirn::toolkit::WidgetBox SettingsApp::build_navigation(double scrolled_to) const {
    return navigation_list(selected_, sidebar_filter_, section_requests_, scrolled_to);
}

mirn::toolkit::WidgetBox SettingsApp::build_section_content() {
    PaneInputs inputs;
    inputs.accounts_dir = accounts_dir_;
    inputs.prober = prober_;
    inputs.account_requests = account_requests_;
    inputs.device_mesh_requests = device_mesh_requests_;
    inputs.provider_notices = provider_notices_;
    inputs.operation_status = operation_status_;
    inputs.operation_requests = operation_requests_;
    inputs.staging_status = executor_.cells().staging_status;
    if (selected_ == Section::RegionFormats && shell_) {
        const mirn::toolkit::Rect area = shell_->content_area();
        inputs.region_width = region_available_width(std::pair{area.x0, area.x1});
    }
    mirn::toolkit::WidgetBox pane = make_section_pane(selected_, inputs);
    pane_focus_ = dynamic_cast<mirn::ui::focus::FocusRequester*>(pane.get());
    return section_content(selected_, std::move(pane));
}

namespace {

// A sync of the content alone, outside the loop's, at the time it is asked for.
class SyncNow final : public mirn::toolkit::SyncContext {
  public:
    explicit SyncNow(mirn::collab::Document& document) : document_(document) {}
    std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::now();
    }
    mirn::collab::Document& document() const override { return document_; }

  private:
    mirn::collab::Document& document_;
};

}  // namespace

void SettingsApp::take_presses_of_shown_page() {
    // Before the first sync there is no page the person could have pressed.
    if (!shell_ || shell_->content() == nullptr || document_ == &unsynced_document_) return;
    SyncNow context(*document_);
    shell_->content()->sync(context);
}

bool SettingsApp::carry_queued_invocations() {
    if (!shell_ || shell_->content() == nullptr) return false;
    const std::size_t before = carried_invocations_.size();
    // A control queues one invocation a press; the bound only keeps a faulty control from
    // holding the window.
    constexpr std::size_t kMostQueued = 64;
    for (std::size_t taken = 0; taken < kMostQueued; ++taken) {
        std::optional<mirn::actions::ControlInvocation> queued =
            shell_->content()->take_control_invocation();
        if (!queued) break;
        carried_invocations_.push_back(std::move(*queued));
    }
    return carried_invocations_.size() > before;
}

std::optional<mirn::actions::ControlInvocation> SettingsApp::take_control_invocation() {
    if (carried_invocations_.empty()) return Widget::take_control_invocation();
    mirn::actions::ControlInvocation next = std::move(carried_invocations_.front());
    carried_invocations_.pop_front();
    carried_taken_ = true;
    return next;
}

void SettingsApp::select_section(Section section) {
    if (section == selected_) {
        // A carried press shows its own page as it runs, which is the page shown, not a request
        // to stay on it.
        if (!carried_taken_) section_after_presses_.reset();
        return;
    }
    // A choice the page was handed since its last sync (a list's pick in the same burst of input
    // as a click in the sidebar, or just before a script asks for another page) is the page's to
    // save or refuse: replaced now, the page would drop it unsaid, its list having shown it.
    take_presses_of_shown_page();
    // A switch's change runs through the action host, which serves a script's requests before
    // the controls' presses of the same turn: the page that takes the change it starts must
    // still be there when the host runs it, at the turn's sync at the latest.
    if (carry_queued_invocations()) {
        section_after_presses_ = section;
        carried_taken_ = false;
        return;
    }
    open_section_now(section);
}

void SettingsApp::open_section_now(Section section) {
    section_after_presses_.reset();
    if (section == selected_) return;
    take_presses_of_shown_page();
    // The sidebar's one Tab stop is the open section's row: a section opened from elsewhere (the
    // action host, another program) while the keyboard is in the sidebar takes the keyboard to
    // its own row, where Return would otherwise open the section left.
    if (shell_ && shell_->nav() != nullptr && holds_keyboard(*shell_->nav())) {
        focus_selected_row_ = true;
    }
    selected_ = section;
    structure_dirty_ = true;
    rebuild_shell();
    if (shell_) shell_->notify_selection();
}

void SettingsApp::rebuild_shell() {
    // What the page's controls queued and the host has not taken yet goes to the host all the
    // same: the page built anew, or the next of its kind, takes what it starts.
    (void)carry_queued_invocations();
    mirn::toolkit::WidgetBox nav =
        build_navigation(scroll_offset_of(shell_ ? shell_->nav() : nullptr));
    mirn::toolkit::WidgetBox content = build_section_content();
    // The section shown, built anew after a change, stays scrolled where the person was.
    if (shell_ && content && shell_->content() != nullptr && shown_section_ == selected_) {
        keep_page_scroll(*content, page_scroll(*shell_->content()));
    }
    shown_section_ = selected_;
    if (shell_) {
        if (shell_->content() != nullptr) {
            if (panes::Pane* leaving = shown_pane(*shell_->content())) leaving->leave();
        }
        shell_->set_nav(std::move(nav));
        shell_->set_content(std::move(content));
        structure_dirty_ = true;
    } else {
        pane_focus_ = nullptr;
    }
    // The old pane is gone: an operation it had taken, or that no pane now shown will take,
    // fails rather than stays running.
    executor_.content_replaced(selected_);
    // The window follows what is saved, a change made from outside too. A save that still waits
    // for another program's lock holds the last preview, which stays until it lands.
    if (!mirn::settings_store::saves_pending()) window_theme_ = saved_window_theme();
}

void SettingsApp::follow_saved_theme() {
    const std::uint64_t generation = mirn::settings_store::document_generation();
    if (generation == theme_generation_ || mirn::settings_store::saves_pending()) return;
    theme_generation_ = generation;
    window_theme_ = saved_window_theme();
}

std::shared_ptr<const mirn::toolkit::Theme> SettingsApp::theme_override() const {
    return window_theme_;
}

void SettingsApp::reload_account_list() { accounts_.reload(); }

bool SettingsApp::is_narrow() const { return shell_ && shell_->is_narrow(); }

void SettingsApp::build_shell(double scale) {
    scale_ = scale;
    auto shell = std::make_unique<AppShell>(build_navigation(), build_section_content());
    shown_section_ = selected_;
    shell->with_search(make_search_field(search_cell_));
    shell->set_nav_width(kNavWidth);
    shell->set_breakpoint(kNarrowBreakpoint);
    shell->with_narrow_screen(true);
    shell_ = std::move(shell);
}

std::optional<std::string> SettingsApp::state_snapshot() const {
    SnapshotWalk walk;
    snapshot_walk(*this, walk);
    AppFacts facts;
    facts.local_search_text = search_cell_.get();
    facts.synchronized_search_query = search_text_;
    facts.root_rect = rect_;
    facts.selected = selected_;
    facts.narrow = is_narrow();
    facts.sidebar_open = shell_ && (!shell_->is_narrow() || !shell_->nav_hidden());
    return state_snapshot_json(walk, facts, *document_, mirn::collab::ObjId::root());
}

void SettingsApp::sync(mirn::toolkit::SyncContext& context) {
    document_ = &context.document();
    write_saved_settings(*document_);
    executor_.poll();
    if (section_after_presses_) open_section_now(*section_after_presses_);
    const std::uint8_t requested = section_requests_.get();
    if (requested != kNoSection) {
        section_requests_.publish(kNoSection);
        const auto index = static_cast<std::uint8_t>(requested & ~kFocusPage);
        if (const auto section = section_from_index(index)) {
            open_section_now(*section);
            if ((requested & kFocusPage) != 0 && shell_) {
                focus_selected_row_ = false;
                shell_->focus_content();
            }
        }
    }
    if (const std::uint64_t version = search_cell_.version(); version != search_version_) {
        search_version_ = version;
        take_search_text(search_cell_.get());
    }
    if (!shell_) return;
    shell_->sync(context);
    // What the pages wrote straight into the control document this turn (a page seeding its
    // fields at each visit, a taken flag) becomes one change: pending operations are kept until
    // a commit, and a page that only seeds would make them grow with every visit.
    document_->commit();
    executor_.content_synced();
    follow_saved_theme();
    if (const mirn::toolkit::Widget* content = shell_->content()) {
        if (auto preview = content_preview(*content)) window_theme_ = std::move(preview);
    }
}

void SettingsApp::take_search_text(std::string text) {
    if (text == search_text_) return;
    search_text_ = std::move(text);
    sidebar_filter_ = sidebar_filter(search_text_);
    ++search_scans_;
    structure_dirty_ = true;
    mirn::toolkit::WidgetBox nav = build_navigation();
    if (!shell_) return;
    shell_->set_nav(std::move(nav));
    if (auto* field = dynamic_cast<mirn::ui::controls::TextInput*>(shell_->search())) {
        field->set_status(search_status(sidebar_filter_));
    }
}

bool SettingsApp::update() { return shell_ && shell_->update(); }

mirn::toolkit::Widget* SettingsApp::take_focus_request() {
    if (!shell_) return nullptr;
    // Asked after the first layout; a narrow window that opens on its content has no row shown.
    if (std::exchange(focus_selected_row_, false) && shell_->nav() != nullptr) {
        mirn::toolkit::Widget* row = sidebar_entry(*shell_->nav());
        if (row != nullptr && row->get_rect().width() > 0.0 && row->get_rect().height() > 0.0) {
            return row;
        }
    }
    if (mirn::toolkit::Widget* wanted = shell_->take_focus_request()) return wanted;
    // A page may hand one of its controls the keyboard (a form a press opened, the way back from
    // a removal); not while a narrow window hides it.
    if (pane_focus_ == nullptr || shell_->content() == nullptr || shell_->content_hidden()) {
        return nullptr;
    }
    return pane_focus_->take_focus_request();
}

mirn::toolkit::Widget* SettingsApp::take_focus_fallback() {
    if (!shell_ || pane_focus_ == nullptr || shell_->content_hidden()) return nullptr;
    return pane_focus_->take_focus_fallback();
}

mirn::toolkit::LayoutNode SettingsApp::build_layout(mirn::toolkit::LayoutContext& context) {
    mirn::ui::layout::Session* session = mirn::ui::layout::Session::find(context);
    if (session == nullptr) return {};
    if (!shell_ || scale_ != context.scale()) build_shell(context.scale());
    const mirn::toolkit::LayoutNode shell_node = shell_->build_layout(context);
    mirn::ui::layout::Style root;
    root.width = mirn::ui::layout::Dimension::percent(100);
    root.height = mirn::ui::layout::Dimension::percent(100);
    node_ = session->add_node(root, std::span(&shell_node, shell_node.is_valid() ? 1 : 0));
    session->register_widget(node_, *this);
    return node_;
}

void SettingsApp::apply_layout(const mirn::toolkit::ComputedLayout& layout,
                               mirn::toolkit::Point origin) {
    const mirn::ui::layout::Session* session = mirn::ui::layout::Session::find(layout);
    const std::optional<mirn::toolkit::Rect> box = layout.box_of(node_);
    const mirn::toolkit::Rect local = box.value_or(mirn::toolkit::Rect{});
    rect_ = {origin.x + local.x0, origin.y + local.y0, origin.x + local.x1, origin.y + local.y1};
    if (shell_ && session != nullptr && box && !session->tree().children(node_.index).empty()) {
        shell_->apply_layout(layout, {rect_.x0, rect_.y0});
    }
}

void SettingsApp::draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) {
    if (shell_) shell_->draw(canvas, context);
}

void SettingsApp::draw_with_presence(mirn::toolkit::Canvas& canvas,
                                     const mirn::toolkit::DrawContext& context,
                                     const mirn::toolkit::PresenceContext& presence) {
    if (shell_) shell_->draw_with_presence(canvas, context, presence);
}

mirn::toolkit::EventFlow SettingsApp::handle_event(const mirn::toolkit::Event& event,
                                                   mirn::toolkit::EventContext& context) {
    if (!shell_ || !node_.is_valid()) return mirn::toolkit::EventFlow::Ignored;
    return shell_->handle_event(event, context);
}

void SettingsApp::children(mirn::toolkit::ChildVisitor visit) const {
    if (shell_) visit(*shell_);
}

void SettingsApp::children_mut(mirn::toolkit::ChildVisitorMut visit) {
    if (shell_) visit(*shell_);
}

std::span<const std::string_view> SettingsApp::resource_operation_names() const {
    return kServedOperationNames;
}

std::optional<mirn::toolkit::AccessibilityNode> SettingsApp::accessibility() const {
    mirn::toolkit::AccessibilityNode node;
    node.label = std::string(kAccessibleLabel);
    node.id = std::string(kAccessibleId);
    return node;
}

bool SettingsApp::needs_idle_sync() const { return shell_ && shell_->needs_idle_sync(); }

std::vector<mirn::actions::Resource> SettingsApp::resources() const {
    const auto store = accounts_.current();
    return actions::settings_resource_tree(*document_, store->accounts, section_catalogue);
}

std::optional<mirn::actions::Resource> SettingsApp::resource_by_id(std::string_view id) const {
    const auto store = accounts_.current();
    return resolve_deep_link(id, *document_, store->accounts);
}

std::vector<std::shared_ptr<mirn::toolkit::SearchProvider>> SettingsApp::search_provider() const {
    return {std::make_shared<SettingsSearchProvider>(search_catalog_)};
}

std::optional<mirn::actions::DispatchReceipt> SettingsApp::take_pending() {
    std::optional<mirn::actions::DispatchReceipt> found;
    std::function<void(mirn::toolkit::Widget&)> search = [&](mirn::toolkit::Widget& widget) {
        widget.children_mut([&](mirn::toolkit::Widget& child) {
            found = child.take_pending();
            if (!found) search(child);
            return found ? mirn::toolkit::Walk::Stop : mirn::toolkit::Walk::Continue;
        });
    };
    search(*this);
    return found;
}

mirn::toolkit::InvokeOutcome SettingsApp::invoke_resource_operation(
    mirn::actions::OperationKind kind, std::string_view name, std::string_view payload,
    const mirn::toolkit::OperationOrigin&) {
    return commands_.invoke(kind, name, payload);
}

mirn::toolkit::StartOutcome SettingsApp::start_resource_operation_with_document(
    mirn::actions::InvocationId invocation, mirn::actions::OperationKind kind,
    std::string_view name, std::string_view payload, const mirn::toolkit::OperationOrigin& origin) {
    return commands_.start(invocation, kind, name, payload, origin);
}

std::optional<mirn::toolkit::PollOutcome> SettingsApp::poll_resource_operation(
    mirn::actions::InvocationId invocation, bool cancel,
    const mirn::toolkit::OperationOrigin& origin) {
    return commands_.poll(invocation, cancel, origin);
}

DeviceLocalAnswer SettingsApp::apply_device_local_operation(std::string_view name,
                                                            mirn::actions::OperationKind kind,
                                                            std::string_view payload,
                                                            bool in_flight,
                                                            bool staging_in_flight) {
    return executor_.apply(name, static_cast<std::uint8_t>(kind), payload, in_flight,
                           staging_in_flight);
}

void SettingsApp::publish_idle_status(DeviceLocalLane lane) {
    executor_.cells().status_of(lane).publish(operation_status::Idle{});
}

bool SettingsApp::abandon_device_local_operation(const std::string& key, std::string_view message) {
    return executor_.abandon(key, message);
}

void SettingsApp::publish_provider_notice(std::string notice) {
    provider_notices_.publish(std::move(notice));
}

void SettingsApp::publish_account_request(AccountRequest request) {
    account_requests_.publish(std::move(request));
}

bool SettingsApp::post_operation_request(OperationRequest request) {
    if (!operation_requests_.get().empty()) return false;
    operation_requests_.publish(std::move(request));
    return true;
}

mirn::toolkit::StartOutcome SettingsApp::default_start(
    mirn::actions::InvocationId invocation, mirn::actions::OperationKind kind,
    std::string_view name, std::string_view payload, const mirn::toolkit::OperationOrigin& origin) {
    return mirn::toolkit::Widget::start_resource_operation(invocation, kind, name, payload, origin);
}

std::optional<mirn::toolkit::PollOutcome> SettingsApp::default_poll(
    mirn::actions::InvocationId invocation, bool cancel,
    const mirn::toolkit::OperationOrigin& origin) {
    return mirn::toolkit::Widget::poll_resource_operation(invocation, cancel, origin);
}

bool SettingsApp::needs_animation_frame() const {
    return shell_ && shell_->needs_animation_frame();
}

bool SettingsApp::take_structure_dirty() {
    bool dirty = std::exchange(structure_dirty_, false);
    if (!shell_) return dirty;
    if (shell_->take_structure_dirty()) {
        dirty = true;
        if (selected_ == Section::ExternalAccounts) reload_account_list();
    }
    return dirty;
}

bool SettingsApp::layout_needs_measure() const { return shell_ && shell_->layout_needs_measure(); }

}  // namespace settings
