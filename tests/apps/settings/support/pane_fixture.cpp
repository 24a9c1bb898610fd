#include "support/pane_fixture.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "app/deep_links.hpp"
#include "app/launch.hpp"
#include "app/pane_table.hpp"
#include "commands/served_commands.hpp"
#include "panes/kit/pane.hpp"
#include "preferences/preferences.hpp"
#include "resources/resource_tree.hpp"
#include "settings_store/deferred_saves.hpp"
#include "toolkit/single_child.hpp"
#include "toolkit/wake_handle.hpp"
#include "ui/focus/focus_request.hpp"
#include "ui/host/invocation_id.hpp"
#include "ui/layout/session.hpp"
#include "ui/text/text_renderer.hpp"
#include "ui/theme/theme.hpp"

namespace settings {

void PrintTo(const OperationStatus& status, std::ostream* out) {
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, operation_status::Idle>) {
                *out << "Idle";
            } else if constexpr (std::is_same_v<S, operation_status::Running>) {
                *out << "Running(" << s.key << ")";
            } else if constexpr (std::is_same_v<S, operation_status::Succeeded>) {
                *out << "Succeeded(" << s.key << ", " << s.message << ")";
            } else {
                *out << "Failed(" << s.key << ", " << s.message << ")";
            }
        },
        status);
}

}  // namespace settings

namespace settings::testing {

// Stands where the application object stands: the pane fills the window, and the device-local
// operations that reach the top of the tree start on the executor and are polled like the
// application's own.
class PaneFixture::Root final : public mirn::toolkit::SingleChild,
                                 public mirn::ui::focus::FocusRequester {
  public:
    Root(PaneFixture& fixture) : fixture_(fixture) {}

    // The pane hands the keyboard on as in the window: the application passes its asks on.
    mirn::toolkit::Widget* take_focus_request() override {
        auto* pane = dynamic_cast<mirn::ui::focus::FocusRequester*>(child());
        return pane != nullptr ? pane->take_focus_request() : nullptr;
    }
    mirn::toolkit::Widget* take_focus_fallback() override {
        auto* pane = dynamic_cast<mirn::ui::focus::FocusRequester*>(child());
        return pane != nullptr ? pane->take_focus_fallback() : nullptr;
    }

    void show(mirn::toolkit::WidgetBox pane) { set_child(std::move(pane)); }
    using SingleChild::child;

    std::string_view type_name() const override { return "settings::testing::PaneFixtureRoot"; }
    std::string_view widget_name() const override { return "PaneFixtureRoot"; }

    mirn::toolkit::LayoutNode build_layout(mirn::toolkit::LayoutContext& context) override {
        auto* session = mirn::ui::layout::Session::find(context);
        if (session == nullptr) return {};
        const mirn::toolkit::LayoutNode page =
            child() != nullptr ? child()->build_layout(context) : mirn::toolkit::LayoutNode{};
        mirn::ui::layout::Style style;
        style.width = mirn::ui::layout::Dimension::percent(100);
        style.height = mirn::ui::layout::Dimension::percent(100);
        style.padding = mirn::ui::layout::Edges::symmetric(24.0, 24.0);
        node_ = session->add_node(style, std::span(&page, page.is_valid() ? 1 : 0));
        session->register_widget(node_, *this);
        built_ = true;
        return node_;
    }

    void apply_layout(const mirn::toolkit::ComputedLayout& layout,
                      mirn::toolkit::Point origin) override {
        auto* session = mirn::ui::layout::Session::find(layout);
        if (session == nullptr) return;
        rect_ = session->place(node_, origin);
        if (child() != nullptr) child()->apply_layout(layout, {rect_.x0, rect_.y0});
    }

    // The section's resource as the application builds it, so that the controls' bindings and
    // `invoke` reach the section's catalogue.
    std::optional<mirn::actions::Resource> resource_by_id(std::string_view id) const override {
        return resolve_deep_link(id, fixture_.document_, {});
    }

    mirn::toolkit::StartOutcome start_resource_operation_with_document(
        mirn::actions::InvocationId invocation, mirn::actions::OperationKind kind,
        std::string_view name, std::string_view payload,
        const mirn::toolkit::OperationOrigin& origin) override {
        if (!is_device_local_command(name)) {
            return start_resource_operation(invocation, kind, name, payload, origin);
        }
        const DeviceLocalAnswer answer = fixture_.executor_.apply(
            name, static_cast<std::uint8_t>(kind), payload, running_.has_value());
        if (const auto* started = std::get_if<device_local::Started>(&answer)) {
            running_ = Running{invocation, started->key};
        }
        return start_outcome(answer);
    }

    // As the application serves them: the section's resource with its catalogue, then whatever
    // the pane offers itself.
    std::vector<mirn::actions::Resource> resources() const override {
        std::vector<mirn::actions::Resource> all = SingleChild::resources();
        const Preferences prefs = load_preferences();
        all.push_back(actions::section_resource(fixture_.section_, {fixture_.document_, prefs, {}},
                                                section_catalogue(fixture_.section_)));
        return all;
    }

    std::optional<mirn::toolkit::PollOutcome> poll_resource_operation(
        mirn::actions::InvocationId invocation, bool cancel,
        const mirn::toolkit::OperationOrigin& origin) override {
        if (!running_ || running_->invocation != invocation) {
            return SingleChild::poll_resource_operation(invocation, cancel, origin);
        }
        const OperationStatus status = fixture_.cells_.status.get();
        const auto* done = std::get_if<operation_status::Succeeded>(&status);
        const auto* failed = std::get_if<operation_status::Failed>(&status);
        if ((done == nullptr || done->key != running_->key) &&
            (failed == nullptr || failed->key != running_->key)) {
            return std::nullopt;
        }
        running_.reset();
        fixture_.cells_.status.publish(operation_status::Idle{});
        if (done != nullptr)
            return mirn::toolkit::PollOutcome::completed(invocation, done->message);
        return mirn::toolkit::PollOutcome::failed(invocation, "device_local_operation_failed",
                                                  failed->message);
    }

  private:
    struct Running {
        mirn::actions::InvocationId invocation;
        std::string key;
    };

    PaneFixture& fixture_;
    mirn::toolkit::LayoutNode node_;
    std::optional<Running> running_;
};

// What the window loop's event wait is to the window: the workers' publications wake the process's
// wake target, which ends the fixture's sleep between turns at once instead of at the next tick.
class PaneFixture::Wakes {
  public:
    void wake() {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        woken_up_.notify_all();
    }
    // Sleeps until a wake (also one that came since the last sleep) or the deadline.
    void sleep_until(mirn::ui::loop::Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        woken_up_.wait_until(lock, deadline, [this] { return woken_; });
        woken_ = false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable woken_up_;
    bool woken_ = false;
};

PaneFixture::PaneFixture(Maker make, Section section, mirn::toolkit::Size viewport,
                         PaneAccesses stand_ins)
    : wakes_(std::make_shared<Wakes>()),
      cells_(DeviceLocalCells::create()),
      make_(std::move(make)),
      section_(section),
      viewport_(viewport),
      executor_(cells_, static_cast<DeviceLocalHost&>(*this), pane_operations(),
                std::move(stand_ins)),
      host_("io.mirn.settings", mirn::collab::to_hex(document_.actor_id())) {
    auto root = std::make_unique<Root>(*this);
    root_ = root.get();
    driver_ = std::make_unique<mirn::ui::loop::Driver>(
        std::move(root), mirn::ui::theme::Theme::dark(), &document_);
    // Tests change the environment once the fixture stands, which must not happen while the
    // font system's thread reads it.
    mirn::ui::text::finish_font_system();
    surface_ = std::make_unique<mirn::ui::draw::ImageSurface>(
        static_cast<int>(viewport.width), static_cast<int>(viewport.height), 1.0);
    activator_ = [this](std::string_view id, std::string_view action, std::string_view value) {
        return driver_->activate(id, action, value);
    };
    take_press_ = [this] { driver_->sync(mirn::ui::loop::Clock::now()); };
    register_settings_action_handler(registry_, store_setting);
    dispatcher_ = std::make_unique<mirn::ui::host::RegistryDispatcher<mirn::collab::Document>>(
        registry_, document_, transport_, document_.actor_id());
    mirn::toolkit::WakeTarget::process_default()->set_waker([wakes = wakes_] { wakes->wake(); });
    rebuild_pane();
}

PaneFixture::~PaneFixture() {
    mirn::toolkit::WakeTarget::process_default()->set_waker({});
    // A save that waited for the preferences' lock lands in this fixture's home, not the next.
    mirn::settings_store::drain_saves();
}

mirn::toolkit::Widget& PaneFixture::pane() { return *root_->child(); }

void PaneFixture::rebuild_pane() {
    PaneInputs inputs;
    inputs.operation_status = cells_.status;
    inputs.operation_requests = cells_.requests;
    inputs.staging_status = cells_.staging_status;
    inputs.device_mesh_requests = cells_.mesh_requests;
    root_->show(make_(inputs));
    executor_.content_replaced(section_);
}

void PaneFixture::drop_pane() {
    root_->show(nullptr);
    executor_.content_replaced(section_ == Section::About ? Section::Network : Section::About);
}

mirn::ui::host::Turn PaneFixture::host_turn() {
    return mirn::ui::host::Turn{
        driver_->root(), dispatcher_.get(), nullptr, &activator_, nullptr, 1.0, &take_press_};
}

void PaneFixture::turn() {
    const mirn::ui::host::Turn turn = host_turn();
    host_.serve_control_invocations(turn);
    host_.poll_pending(driver_->root());
    driver_->set_operation_pending(host_.has_pending());
    const auto now = mirn::ui::loop::Clock::now();
    // As the application does at its sync: a setting saved once another program let go of the
    // settings reaches the document, and a change the executor ran on a worker ends here.
    write_saved_settings(document_);
    executor_.poll();
    driver_->sync(now);
    executor_.content_synced();
    driver_->layout(viewport_, 1.0);
    driver_->draw(*surface_, now);
}

void PaneFixture::settle(int limit) {
    for (int i = 0; i < limit; ++i) {
        turn();
        // As the loop does: sleep until a worker wakes the window or the turn the tree asks for
        // is due, so that a worker's result has time to arrive however slow the machine is; a
        // pane that asks for no turn within a second (one that wakes on the next minute) and
        // has no invocation pending has settled, once what its followed files hold has reached
        // it: a write the test made, or the pane's own save, is heard and read on the watch's
        // thread, and may come after the pane asks for no turn.
        const auto now = mirn::ui::loop::Clock::now();
        const auto tick = now + mirn::ui::loop::Driver::kPendingTick;
        const auto next = driver_->next_turn(now);
        const auto* page = dynamic_cast<const panes::Pane*>(&pane());
        if (!host_.has_pending() && (!next || *next > now + std::chrono::seconds(1)) &&
            (page == nullptr || page->followed_files_caught_up())) {
            return;
        }
        wakes_->sleep_until(std::min(next.value_or(tick), tick));
    }
}

bool PaneFixture::settles_to(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        settle();
        if (holds()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool PaneFixture::idle() const {
    return !host_.has_pending() && !driver_->next_turn(mirn::ui::loop::Clock::now());
}

OperationStatus PaneFixture::hand_payload(std::string_view command, std::string_view payload) {
    const DeviceLocalAnswer answer =
        executor_.apply(command, kEffectKind, payload, /*in_flight=*/false);
    if (const auto* refused = std::get_if<device_local::Refused>(&answer)) {
        return operation_status::Failed{{}, refused->message};
    }
    const auto* started = std::get_if<device_local::Started>(&answer);
    const DeviceLocalLane lane = started ? started->lane : DeviceLocalLane::shared;
    // A check that asks the device ends on the executor's worker before anything reaches the
    // pane; its refusal answers as one given at once would.
    for (int i = 0; i < 5000 && executor_.checking(); ++i) {
        executor_.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const OperationStatus checked = cells_.status_of(lane).get();
    if (const auto* failed = std::get_if<operation_status::Failed>(&checked);
        started != nullptr && failed != nullptr && failed->key == started->key) {
        return operation_status::Failed{{}, failed->message};
    }
    turn();
    return cells_.status_of(lane).get();
}

mirn::ui::host::Outcome PaneFixture::activate(std::string_view id, std::string_view action,
                                              std::string_view value) {
    return host_.activate(host_turn(), id, action, value);
}

mirn::ui::host::Outcome PaneFixture::invoke(std::string_view resource, std::string_view action,
                                            std::string_view args) {
    return host_.invoke(host_turn(), resource, action, args);
}

mirn::ui::host::Outcome PaneFixture::poll(const mirn::ui::host::Outcome& started) {
    return host_.poll(mirn::ui::host::invocation_hex(started.invocation));
}

mirn::ui::host::Outcome PaneFixture::cancel(const mirn::ui::host::Outcome& started) {
    return host_.cancel(driver_->root(), mirn::ui::host::invocation_hex(started.invocation));
}

mirn::ui::host::Outcome PaneFixture::start_operation(std::string_view name, std::uint8_t kind,
                                                     std::string_view payload) {
    return host_.start_operation(host_turn(), name, kind, payload);
}

std::string PaneFixture::snapshot() const { return host_.snapshot(driver_->root()); }

std::filesystem::path PaneFixture::save_frame(std::string_view name) {
    const std::filesystem::path dir = std::filesystem::path(MIRN_BINARY_DIR) / "test-artifacts";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / (std::string(name) + ".png");
    (void)surface_->write_png(file);
    return file;
}

}  // namespace settings::testing
