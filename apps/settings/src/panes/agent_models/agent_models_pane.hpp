#pragma once

// The Agent Models section's pane: the device's local models through the model manager, and
// the hosted and compatible providers with their API keys. Every model manager command runs
// on a worker, one at a time in the order the syncs decided, so the window never waits on it;
// every operation the executor hands over ends Succeeded or Failed. A command still running when
// the page closes answers its operation itself when it ends. UI thread only.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operation_state/operation_state.hpp"
#include "panes/agent_models/agent_models_state.hpp"
#include "panes/agent_models/model_actions.hpp"
#include "panes/agent_models/model_jobs.hpp"
#include "panes/agent_models/model_manager.hpp"
#include "panes/agent_models/provider_actions.hpp"
#include "panes/agent_models/provider_buffers.hpp"
#include "panes/agent_models/provider_reading.hpp"
#include "panes/agent_models/provider_saves.hpp"
#include "panes/kit/job_slot.hpp"
#include "panes/kit/operation_pane.hpp"
#include "panes/kit/pane.hpp"
#include "payloads/service_operations.hpp"
#include "ui/widget/lazy_column.hpp"

namespace settings::panes::agent_models {

inline constexpr std::chrono::milliseconds kBusyRefresh{750};

class AgentModelsPane final : public OperationPane<actions::AgentModelOperation> {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit AgentModelsPane(
        std::shared_ptr<const LocalModelService> service = std::make_shared<ModelManagerService>(),
        ProviderStore store = ProviderStore::defaults(), Clock clock = std::chrono::steady_clock::now);
    // Wipes every API key buffer; the operations still queued end Failed, and the one whose
    // command runs is answered by that command when it ends (it is not waited for).
    ~AgentModelsPane() override;

    // Where accelerator staging reports, when the application runs it in a lane of its own.
    AgentModelsPane& with_staging_status(mirn::toolkit::LocalState<OperationStatus> cell);
    // The application's cell for the notices of provider operations, shown on the providers
    // card as the card's own saves' notices are.
    AgentModelsPane& with_provider_notices(
        mirn::toolkit::LocalState<std::optional<std::string>> cell);

    const AgentModelsState& state() const { return state_; }
    const std::shared_ptr<ProviderBuffers>& buffers() const { return buffers_; }

    // Re-reads the snapshot every 750 ms while a model or the accelerator stack is busy.
    bool update() override;
    std::optional<mirn::toolkit::Deadline> next_wake_deadline() const override;

    std::string_view type_name() const override {
        return "settings::panes::agent_models::AgentModelsPane";
    }
    std::string_view widget_name() const override { return "AgentModelsPane"; }
    std::vector<mirn::actions::Resource> resources() const override;

  private:
    void sync_state(mirn::toolkit::SyncContext& context) override;
    mirn::toolkit::WidgetBox view() const override;
    // The card's saves say their refusals on the card themselves.
    bool say_save_refusal_in_place(std::string_view control, std::string_view why) override;

    void receive_results();
    void apply(ModelJobDone done);
    // The model `id`, whose removal the person confirmed, was removed (`before`: the models the
    // page showed then): said by its card, or by the control that took its place.
    void tell_model_removed(const std::vector<InstalledLocalModel>& before, const std::string& id);
    // The model `id` whose Start, Stop or Retry the person pressed: says how it stands now by
    // its first button.
    void tell_model_press(const std::string& id);
    void take_notice();
    void seed();
    void take_request(const TakenOperation<actions::AgentModelOperation>& request);
    void run_presses();
    // `pressed`: by the model's own buttons, whose answer is said under them.
    void press_model(const InstalledLocalModel& model, ModelAction action, bool pressed);
    void enqueue(ModelJob job);
    void start_next_job();
    bool refresh_due() const;
    bool operation_running(const actions::AgentModelOperation& operation) const;
    const mirn::toolkit::LocalState<OperationStatus>& status_of(
        const actions::AgentModelOperation& operation) const;
    void complete(const actions::AgentModelOperation& operation, DeviceLocalOutcome outcome);
    // Takes the provider files as read: what changed since the page last took them is news
    // of another program's (or this page's saves'), and the vault is asked again on a worker.
    void take_provider_files(ProviderFiles files);
    void ask_stored_keys();
    // The hosted providers' presses: remove and keep, and the card's saves.
    void provider_presses();
    // The card's saves, begun on the providers' worker: the pressed control waits for it, and
    // its notice shows on the card.
    void save_provider(std::string control, ProviderSaves::Save save);
    // A card's press refused before any save begins: said under `control`, and the press
    // answered so at once.
    void refuse_at_press(std::string control, std::string refusal);
    void take_provider_saves();
    struct HostedProvider {
        std::string id;
        std::string label;
    };
    // The provider `id`, whose removal the page asked to confirm, went from the files (`before`,
    // the hosted providers as the page showed them): said by the control that took its place.
    void tell_provider_removed(const std::vector<HostedProvider>& before, const std::string& id);
    // Says what a provider change came to: under the card's button `control` whose save it
    // answers, or at the head of the providers card; none takes the last one away.
    void tell_provider_message(std::optional<std::string> text,
                               std::optional<std::string> control);

    std::shared_ptr<const LocalModelService> service_;
    ProviderStore store_;
    Clock clock_;
    std::shared_ptr<ProviderBuffers> buffers_ = std::make_shared<ProviderBuffers>();
    mirn::toolkit::LocalState<std::optional<std::string>> provider_notice_ =
        mirn::toolkit::LocalState<std::optional<std::string>>::create(std::nullopt);
    AgentModelsState state_;
    // `state_.provider_message` refuses a press before any save began (an empty key): it is of
    // the press, and stays when the files change under the page.
    bool provider_message_of_press_ = false;
    std::chrono::steady_clock::time_point last_refresh_;
    std::deque<ModelJob> jobs_;
    std::optional<ModelJob> job_in_flight_;
    JobSlot<ModelJobDone> worker_;
    // The job in flight's way to answer its operation once the page has closed.
    std::shared_ptr<OrphanAnswer> orphan_;
    std::optional<mirn::toolkit::LocalState<OperationStatus>> staging_status_;
    // Every write of the provider files the page makes, in the order made. While idle, it gives
    // way to the saves an earlier page of the kind left running, waiting or untold.
    std::shared_ptr<ProviderSaves> provider_saves_ = std::make_shared<ProviderSaves>();
    // The provider files as the page last took them, and the keys the vault holds: none until
    // a worker asked it, since opening it may wait on the Secret Service.
    ProviderFiles provider_files_;
    std::optional<StoredKeys> stored_keys_;
    // The providers `stored_keys_` tells of, and those the ask under way asks about.
    std::vector<std::string> keys_asked_;
    std::vector<std::string> keys_asking_;
    JobSlot<StoredKeys> keys_job_;
    // The hosted providers as the files last listed them, whose presses the pane takes.
    std::vector<std::string> provider_ids_;
    // The hosted ones among them, in the card's order, with the names the card shows.
    std::vector<HostedProvider> hosted_;
    bool seeded_ = false;
    // The model whose removal question the page last showed: a question asked anew is brought
    // into view once, and a page built again for another reason leaves the view where it was.
    mutable std::optional<std::string> asked_shown_;
    // A message under a model's buttons not yet shown: brought into view once, by the page
    // that first shows it; the same text again, for a press again, is news again.
    mutable bool answer_fresh_ = false;
    // The measured heights of the models and the providers: a page built anew after a change
    // stands where the last one did.
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> model_heights_ =
        std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
    std::shared_ptr<mirn::ui::widget::LazyColumn::Heights> provider_heights_ =
        std::make_shared<mirn::ui::widget::LazyColumn::Heights>();
};

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs);

}  // namespace settings::panes::agent_models
