#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account_probe/account_prober.hpp"
#include "account_store/account.hpp"
#include "account_store/account_store.hpp"
#include "app/account_list.hpp"
#include "app/search_field.hpp"
#include "collab/document.hpp"
#include "commands/operation_entries.hpp"
#include "commands/operation_host.hpp"
#include "executor/device_local_executor.hpp"
#include "operation_state/operation_state.hpp"
#include "preferences/account_request.hpp"
#include "settings_store/document_watch.hpp"
#include "shell/navigation_list.hpp"
#include "shell/sidebar_row.hpp"
#include "sidebar/section.hpp"
#include "toolkit/local_state.hpp"
#include "toolkit/widget.hpp"
#include "ui/focus/focus_request.hpp"
#include "ui/search/search_catalog.hpp"
#include "ui/widget/app_shell.hpp"

namespace settings {

// The root of the widget tree: holds the application's shared state, builds the shell (search
// field, navigation, the selected section's content) at the first layout pass, and answers the
// widget contract itself or through the shell. It serves the operation commands through
// `OperationCommands` and runs the device-local ones on its executor. UI thread only.
class SettingsApp final : public mirn::toolkit::Widget,
                          public mirn::ui::focus::FocusRequester,
                          private OperationHost,
                          private DeviceLocalHost {
  public:
    static constexpr std::string_view kTypeName = "settings::settings_app::SettingsApp";
    static constexpr std::string_view kWidgetName = "SettingsApp";
    static constexpr std::string_view kAccessibleLabel = "Settings";
    static constexpr std::string_view kAccessibleId = "settings.app";
    static constexpr double kNavWidth = 264.0;
    static constexpr double kNarrowBreakpoint = 720.0;

    // `accounts_dir` overrides where the account store is read; none uses the default folder.
    explicit SettingsApp(std::optional<std::filesystem::path> accounts_dir = std::nullopt);
    ~SettingsApp() override;

    // Selects `section` and rebuilds navigation and content; nothing when it is selected already.
    // A press the shown page queued for the action host and the host has not taken yet (a click
    // in the very turn a script opens another page) keeps its page until the turn's sync: the
    // host runs it first, while the page that takes what it starts is still there.
    void select_section(Section section) override;
    // Replaces the shell's navigation and content with fresh ones, marking the structure dirty.
    void rebuild_shell() override;
    void reload_account_list() override;
    bool is_narrow() const;
    // A fresh content widget for the selected section.
    mirn::toolkit::WidgetBox build_section_content();

    Section selected() const { return selected_; }
    const std::string& search_text() const { return search_text_; }
    // How many search texts the sidebar was filtered for: one per change of the text, never
    // one per frame, layout or rebuilt navigation.
    std::uint64_t search_scans() const { return search_scans_; }
    const SectionRequests& section_requests() const { return section_requests_; }
    const SearchText& search_cell() const { return search_cell_; }
    // The accounts as last read; valid until the next call.
    const std::vector<::mirn::account_store::Account>& accounts() const {
        return accounts_.current()->accounts;
    }
    const std::shared_ptr<const account_probe::AccountProber>& prober() const { return prober_; }
    const mirn::toolkit::LocalState<AccountRequest>& account_requests() const {
        return account_requests_;
    }
    const mirn::toolkit::LocalState<DeviceMeshRequest>& device_mesh_requests() const {
        return device_mesh_requests_;
    }
    const mirn::toolkit::LocalState<OperationStatus>& operation_status() const {
        return operation_status_;
    }
    const mirn::toolkit::LocalState<OperationRequest>& operation_requests() const {
        return operation_requests_;
    }
    const OperationCommands& commands() const { return commands_; }
    const mirn::ui::widget::AppShell* shell() const { return shell_.get(); }
    double scale() const { return scale_; }

    std::string_view type_name() const override { return kTypeName; }
    std::optional<std::string> state_snapshot() const override;
    void sync(mirn::toolkit::SyncContext& context) override;
    // The shown pane's update, through the shell: a busy pane keeps the loop turning.
    bool update() override;
    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override;
    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override;
    void draw(mirn::toolkit::Canvas& canvas, const mirn::toolkit::DrawContext& context) override;
    mirn::toolkit::EventFlow handle_event(const mirn::toolkit::Event& event,
                                          mirn::toolkit::EventContext& context) override;
    void children(mirn::toolkit::ChildVisitor visit) const override;
    void children_mut(mirn::toolkit::ChildVisitorMut visit) override;
    std::span<const std::string_view> resource_operation_names() const override;
    std::string_view widget_name() const override { return kWidgetName; }
    mirn::toolkit::Rect get_rect() const override { return rect_; }
    std::optional<mirn::toolkit::AccessibilityNode> accessibility() const override;
    bool needs_idle_sync() const override;
    // The shell's: a section opened from the keyboard gives its page the keyboard.
    mirn::toolkit::Widget* take_focus_request() override;
    mirn::toolkit::Widget* take_focus_fallback() override;
    std::vector<mirn::actions::Resource> resources() const override;
    std::optional<mirn::actions::Resource> resource_by_id(std::string_view id) const override;
    std::vector<std::shared_ptr<mirn::toolkit::SearchProvider>> search_provider() const override;
    std::optional<mirn::actions::DispatchReceipt> take_pending() override;
    // What a page replaced had queued for the action host, then what the shown page queued.
    std::optional<mirn::actions::ControlInvocation> take_control_invocation() override;
    mirn::toolkit::InvokeOutcome invoke_resource_operation(
        mirn::actions::OperationKind kind, std::string_view name, std::string_view payload,
        const mirn::toolkit::OperationOrigin& origin) override;
    mirn::toolkit::StartOutcome start_resource_operation_with_document(
        mirn::actions::InvocationId invocation, mirn::actions::OperationKind kind,
        std::string_view name, std::string_view payload,
        const mirn::toolkit::OperationOrigin& origin) override;
    std::optional<mirn::toolkit::PollOutcome> poll_resource_operation(
        mirn::actions::InvocationId invocation, bool cancel,
        const mirn::toolkit::OperationOrigin& origin) override;
    bool needs_animation_frame() const override;
    bool take_structure_dirty() override;
    bool layout_needs_measure() const override;
    // The theme of the whole window: the shown section's preview while it answers one, else the
    // saved appearance's.
    std::shared_ptr<const mirn::toolkit::Theme> theme_override() const override;
    void draw_with_presence(mirn::toolkit::Canvas& canvas,
                            const mirn::toolkit::DrawContext& context,
                            const mirn::toolkit::PresenceContext& presence) override;

  private:
    // Reads the window's theme from the preferences again when the settings document changed.
    void follow_saved_theme();
    // `scrolled_to`: where the sidebar starts scrolled.
    mirn::toolkit::WidgetBox build_navigation(double scrolled_to = 0.0) const;
    // Filters the sidebar for a changed search text and rebuilds the navigation.
    void take_search_text(std::string text);
    void build_shell(double scale);
    // The page shown takes what was pressed on it since the last sync, before it goes.
    void take_presses_of_shown_page();
    // Takes what the shown page's controls queued for the action host, which takes it from the
    // application rather than from a page that is gone; answers whether anything was queued.
    bool carry_queued_invocations();
    // Selects `section` now, whatever the shown page still has for the action host.
    void open_section_now(Section section);

    // OperationHost.
    DeviceLocalAnswer apply_device_local_operation(std::string_view name,
                                                   mirn::actions::OperationKind kind,
                                                   std::string_view payload, bool in_flight,
                                                   bool staging_in_flight) override;
    OperationStatus operation_status_now(DeviceLocalLane lane) const override {
        return executor_.cells().status_of(lane).get();
    }
    void publish_idle_status(DeviceLocalLane lane) override;
    bool abandon_device_local_operation(const std::string& key,
                                        std::string_view message) override;
    accounts::DirOverride accounts_dir_override() const override { return accounts_dir_; }
    void publish_account_request(AccountRequest request) override;
    void publish_provider_notice(std::string notice) override;
    bool post_operation_request(OperationRequest request) override;
    std::shared_ptr<const account_probe::AccountProber> account_prober() const override {
        return prober_;
    }
    mirn::toolkit::StartOutcome default_start(
        mirn::actions::InvocationId invocation, mirn::actions::OperationKind kind,
        std::string_view name, std::string_view payload,
        const mirn::toolkit::OperationOrigin& origin) override;
    bool has_shell() const override { return shell_ != nullptr; }
    std::optional<mirn::toolkit::PollOutcome> default_poll(
        mirn::actions::InvocationId invocation, bool cancel,
        const mirn::toolkit::OperationOrigin& origin) override;

    // Members are made in this order: the construction order of the application.
    std::optional<std::filesystem::path> accounts_dir_;
    SectionRequests section_requests_;
    SearchText search_cell_;
    mirn::ui::SearchCatalog search_catalog_;
    // Shared with the folder's kept reading: a large store is neither read nor copied again
    // while it stays the same.
    AccountList accounts_;
    // The window's turn after another program saved the settings, let go with the window.
    mirn::settings_store::DocumentWatch document_watch_;
    // Requests for the External Accounts pane and the Devices & Sync pane.
    mirn::toolkit::LocalState<AccountRequest> account_requests_;
    mirn::toolkit::LocalState<DeviceMeshRequest> device_mesh_requests_;
    // What provider operations have to tell the Agent Models page.
    mirn::toolkit::LocalState<std::optional<std::string>> provider_notices_;
    // Tests an account's saved credential; replaceable, shared with the checks that use it.
    std::shared_ptr<const account_probe::AccountProber> prober_;
    // The status of the device-local operation under way or last finished, and the operation
    // handed to the pane that owns it.
    mirn::toolkit::LocalState<OperationStatus> operation_status_;
    mirn::toolkit::LocalState<OperationRequest> operation_requests_;
    DeviceLocalExecutor executor_;
    OperationCommands commands_{static_cast<OperationHost&>(*this)};
    std::unique_ptr<mirn::ui::widget::AppShell> shell_;
    std::string search_text_;
    // The search cell's version that search_text_ was taken at: a sync that finds it unchanged
    // neither copies nor compares the text.
    std::uint64_t search_version_ = 0;
    SidebarFilter sidebar_filter_;
    std::uint64_t search_scans_ = 0;
    // The application's control document as the loop handed it to the last sync: setting
    // actions land there, the resource tree reads current values from it and the snapshot
    // reports its state. A private empty document stands in before the first sync.
    mirn::collab::Document unsynced_document_;
    mirn::collab::Document* document_ = &unsynced_document_;
    // The theme the window follows: read from the preferences at start and whenever the
    // section's content is replaced, and taken from the section's preview while it shows one.
    std::shared_ptr<const mirn::toolkit::Theme> window_theme_;
    // The settings document's generation the window's theme was read at: a look chosen on any
    // page, by automation or by another program reaches the window when the document changes.
    std::uint64_t theme_generation_ = 0;
    mirn::toolkit::Rect rect_;
    double scale_ = 1.0;
    bool structure_dirty_ = false;
    // The window opens with the keyboard on the selected section's row, after its first layout.
    bool focus_selected_row_ = true;
    // The shown section's pane, when it may ask for the keyboard; owned by the shell's content.
    mirn::ui::focus::FocusRequester* pane_focus_ = nullptr;
    Section selected_ = Section::Network;
    // The section asked for while the shown page had a press for the action host; opened at the
    // next sync, once the host has run the press.
    std::optional<Section> section_after_presses_;
    std::deque<mirn::actions::ControlInvocation> carried_invocations_;
    // Whether the host has taken a carried press since the section was asked for.
    bool carried_taken_ = false;
    // The section whose content the shell shows.
    Section shown_section_ = Section::Network;
    mirn::toolkit::LayoutNode node_;
};

}  // namespace settings
