#include "ui/loop/window_loop.hpp"

#include <SDL.h>

#include <cstring>
#include <string>
#include <variant>

#include "collab/object_id.hpp"
#include "toolkit/seen_frames.hpp"
#include "ui/atspi/bridge.hpp"
#include "ui/loop/device_keys.hpp"
#include "ui/loop/sdl_events.hpp"

namespace mirn::ui::loop {
namespace {

void wipe(std::string& text) { explicit_bzero(text.data(), text.size()); }

void wipe_text(mirn::toolkit::Event& event) {
    if (auto* typed = std::get_if<mirn::toolkit::TextEntered>(&event)) wipe(typed->text);
    if (auto* composing = std::get_if<mirn::toolkit::TextComposing>(&event)) wipe(composing->text);
}

// Typed and composed text may be a password: no copy outlives its delivery.
void wipe_event(SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) explicit_bzero(event.text.text, sizeof event.text.text);
    if (event.type == SDL_TEXTEDITING) explicit_bzero(event.edit.text, sizeof event.edit.text);
}

// An input that may press a control, and so leave its page: what the page drew in a frame not
// yet on the screen when the input was made, the person never saw.
bool may_press(const SDL_Event& event) {
    return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
           event.type == SDL_KEYDOWN || event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP;
}

// What the person had seen when they made the turn's inputs is known for that turn alone: a
// later turn (or another window's driver on this thread) that no input started counts every
// frame drawn as seen.
class TurnInputs {
  public:
    TurnInputs() { mirn::toolkit::seen_frames::set_at_input(std::nullopt); }
    ~TurnInputs() { mirn::toolkit::seen_frames::set_at_input(std::nullopt); }
    TurnInputs(const TurnInputs&) = delete;
    TurnInputs& operator=(const TurnInputs&) = delete;
};

bool is_typing(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT ||
           event.type == SDL_TEXTEDITING;
}

}  // namespace

std::expected<std::unique_ptr<WindowLoop>, std::string> WindowLoop::open(
    const window::WindowOptions& options, std::unique_ptr<mirn::toolkit::Widget> root,
    theme::Theme theme, Automation automation, std::shared_ptr<mirn::toolkit::WakeTarget> target) {
    if (!target) return std::unexpected(std::string("no wake target for the window"));
    if (!root) return std::unexpected(std::string("no root widget to show"));
    auto window = window::Window::open(options);
    if (!window) return std::unexpected(window.error());
    auto driver = std::make_unique<Driver>(std::move(root), std::move(theme), automation.document);
    return std::unique_ptr<WindowLoop>(new WindowLoop(std::move(*window), std::move(driver),
                                                      std::move(automation), std::move(target)));
}

WindowLoop::WindowLoop(std::unique_ptr<window::Window> window, std::unique_ptr<Driver> driver,
                       Automation automation, std::shared_ptr<mirn::toolkit::WakeTarget> target)
    : window_(std::move(window)),
      driver_(std::move(driver)),
      waiter_(std::make_unique<window::EventWaiter>()),
      target_(std::move(target)),
      automation_(std::move(automation)),
      host_(automation_.app_id, collab::to_hex(driver_->document().actor_id())),
      save_frame_(
          [this](const std::filesystem::path& file) { return window_->frame().write_png(file); }),
      activate_([this](std::string_view id, std::string_view action, std::string_view value) {
          return driver_->activate(id, action, value);
      }),
      complete_tree_([this] { driver_->build_whole_tree(); }),
      take_press_([this] { driver_->sync(Clock::now()); }),
      grab_focus_([this](std::string_view id) { return driver_->grab_focus(id); }) {
    window::EventWaiter* waiter = waiter_.get();
    target_->set_waker([waiter] { waiter->wake(); });
    if (SDL_Window* shown = SDL_GetWindowFromID(window_->id())) {
        has_keyboard_ = (SDL_GetWindowFlags(shown) & SDL_WINDOW_INPUT_FOCUS) != 0;
    }
}

bool WindowLoop::serve_bus(std::optional<std::string> address) {
    std::shared_ptr<mirn::toolkit::WakeTarget> target = target_;
    bus_ = host::BusHost::open(
        host_, {automation_.app_id, std::move(address), [target] { target->wake(); }});
    // The bus is watched from the turn that first serves it; an idle loop must still get there.
    if (bus_) target_->wake();
    return bus_ != nullptr;
}

void WindowLoop::serve_accessibility() {
    std::shared_ptr<mirn::toolkit::WakeTarget> target = target_;
    bridge_ = atspi::Bridge::start({[target] { target->wake(); }, std::nullopt});
}

atspi::BridgeTurn WindowLoop::bridge_turn(bool ask_busy) {
    int x = 0;
    int y = 0;
    if (SDL_Window* window = SDL_GetWindowFromID(window_->id())) {
        SDL_GetWindowPosition(window, &x, &y);
    }
    // Asked only at the end of a turn, and only while a screen reader listens: it costs a walk
    // of the tree.
    const bool busy =
        ask_busy && bridge_ && bridge_->listening() && driver_->waiting_on_work(Clock::now());
    return {driver_->root(), &activate_, {double(x), double(y), window_->zoom()}, &grab_focus_,
            has_keyboard_, busy};
}

void WindowLoop::serve_automation() {
    const host::Turn turn{driver_->root(), automation_.dispatcher, &save_frame_, &activate_,
                          &complete_tree_, window_->zoom(),        &take_press_};
    if (bus_) bus_->process(turn);
    if (bridge_) bridge_->process(bridge_turn());
    host_.serve_control_invocations(turn);
    host_.poll_pending(driver_->root());
    driver_->set_operation_pending(host_.has_pending());
}

WindowLoop::~WindowLoop() {
    bridge_.reset();
    bus_.reset();
    close();
    // The waker points at this loop's waiter; nobody may call it once the loop is gone.
    target_->set_waker({});
}

void WindowLoop::close() {
    if (closed_) return;
    closed_ = true;
    target_->close();
}

void WindowLoop::dispatch(SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            close();
            return;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != window_->id()) return;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    close();
                    return;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    has_keyboard_ = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                    driver_->invalidate();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    if (bridge_ && (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN)) {
        bridge_->note_input();
    }
    if (is_typing(event) && (key_gate_.holding() || (bridge_ && bridge_->hears_keys()))) {
        key_gate_.hold(event, offer_key(event), Clock::now());
        wipe_event(event);
        return;
    }
    deliver(event);
}

std::uint64_t WindowLoop::offer_key(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return 0;
    if (!bridge_ || !bridge_->hears_keys()) return 0;
    std::optional<atspi::DeviceKey> key = device_key(event.key);
    if (!key) return 0;
    // What is typed into a secret field stays in the window: only keys that type nothing
    // (moving, confirming, modifiers) are told.
    if (key->is_text && focused_is_secret()) return 0;
    return bridge_->offer_key(*key);
}

bool WindowLoop::focused_is_secret() const {
    const mirn::toolkit::Widget* focused = driver_->interaction().focus().focused();
    if (focused == nullptr) return false;
    const std::optional<mirn::toolkit::AccessibilityNode> node = focused->accessibility();
    return node && node->role == mirn::toolkit::Role::TextInput && !node->value;
}

void WindowLoop::deliver(SDL_Event& event) {
    if (may_press(event)) {
        // The latest input of the turn: the page it leaves showed what came before it.
        const std::uint64_t shown = presented_.shown_before(event.common.timestamp);
        const std::optional<std::uint64_t> noted = mirn::toolkit::seen_frames::at_input();
        mirn::toolkit::seen_frames::set_at_input(noted && *noted > shown ? *noted : shown);
    }
    if (auto translated = translate(event, window_->zoom())) {
        driver_->handle_event(*translated, window_->scale());
        wipe_text(*translated);
    }
    wipe_event(event);
}

bool WindowLoop::run_turn(std::optional<Clock::time_point> limit) {
    if (closed_) return false;
    const TurnInputs turn_inputs;
    // The first frame is drawn without waiting for anything.
    std::optional<Clock::time_point> until =
        frames_ == 0 ? Clock::now() : driver_->next_turn(Clock::now());
    // A key awaiting assistive technology's answer is handled when its wait ends.
    if (const auto held = key_gate_.deadline(); held && (!until || *held < *until)) until = held;
    const bool limited = limit && (!until || *limit < *until);
    if (limited) until = limit;
    // A quiet window gives its free memory back; the release waits for quiet, never a frame.
    const std::optional<Clock::time_point> release_at = idle_release_.due();
    const bool releasing = release_at && (!until || *release_at < *until);
    if (releasing) until = release_at;
    if (auto first = waiter_->wait(until)) {
        dispatch(*first);
        SDL_Event more;
        while (!closed_ && SDL_PollEvent(&more) == 1) dispatch(more);
        idle_release_.busy(Clock::now());
    } else if (releasing) {
        idle_release_.run_if_due(Clock::now());
        return true;
    } else if (limited) {
        // Only the caller's limit passed: nothing happened that needs a frame.
        return true;
    }
    if (closed_) return false;

    // The tree learns its document before automation first asks it for anything.
    if (frames_ == 0 && !synced_once_) driver_->sync(Clock::now());
    synced_once_ = true;
    serve_automation();
    // Keys that assistive technology answered for (or let wait too long) reach the window now.
    if (key_gate_.holding()) {
        key_gate_.release(
            [this](std::uint64_t ticket) -> std::optional<bool> {
                return bridge_ ? bridge_->key_consumed(ticket) : std::optional<bool>(false);
            },
            Clock::now(), [this](SDL_Event& held) { deliver(held); });
    }
    const Clock::time_point now = Clock::now();
    driver_->sync(now);
    // The interface scale of the theme the sync chose grows the whole content.
    window_->set_zoom(driver_->theme().ui_scale);
    const draw::Rect bounds = window_->logical_bounds();
    const double scale = window_->scale();
    // A new frame buffer starts empty: damage alone would leave the rest of it blank.
    if (window_->frame_generation() != drawn_generation_) {
        drawn_generation_ = window_->frame_generation();
        driver_->invalidate();
    }
    driver_->layout({bounds.width(), bounds.height()}, scale);
    // Asked for only now: a new frame buffer's pages were brought in during the layout.
    draw::ImageSurface& frame = window_->frame();
    if (window_->frame_generation() != drawn_generation_) {
        drawn_generation_ = window_->frame_generation();
        driver_->invalidate();
    }
    const std::vector<mirn::toolkit::Rect> damage = driver_->draw(frame, now);
    if (!damage.empty()) {
        std::vector<draw::Rect> rects;
        rects.reserve(damage.size());
        for (const mirn::toolkit::Rect& r : damage) rects.push_back({r.x0, r.y0, r.x1, r.y1});
        // What the person did before the frame is presented is taken in now, its time before
        // the frame's: taken later, it would seem made after the person saw the frame.
        SDL_PumpEvents();
        window_->present(rects);
        presented_.presented(mirn::toolkit::seen_frames::last_drawn(), SDL_GetTicks());
        ++frames_;
    }
    if (bridge_) bridge_->turn_ended(bridge_turn(true), !damage.empty());
    focus::apply_cursor(driver_->interaction().cursor());
    text_input_.apply(driver_->interaction().text_input());
    return true;
}

void WindowLoop::run() {
    while (run_turn()) {
    }
}

}  // namespace mirn::ui::loop
