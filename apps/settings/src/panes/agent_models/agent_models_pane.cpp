#include "panes/agent_models/agent_models_pane.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "actions/action_error.hpp"
#include "actions/later_answer.hpp"
#include "agent_provider_config/provider_config.hpp"
#include "model_gateway/api_keys.hpp"
#include "panes/agent_models/agent_models_catalogue.hpp"
#include "panes/agent_models/agent_models_view.hpp"
#include "panes/agent_models/model_actions.hpp"
#include "panes/agent_models/snapshot_listing.hpp"
#include "panes/kit/sentence.hpp"
#include "payloads/operation_commands.hpp"
#include "payloads/operation_key.hpp"
#include "preferences/control_doc.hpp"
#include "preferences/doc_flag.hpp"
#include "rt/app.hpp"
#include "ui/controls/document_key.hpp"

namespace settings::panes::agent_models {
namespace {

namespace op = actions::agent_model;
using actions::AgentModelOperation;
using mirn::ui::controls::ControlDocument;

constexpr std::string_view kCommand = actions::command::kAgentModelOperation;
constexpr std::string_view kModelGone = "local model is no longer available; refresh and try again";
constexpr std::string_view kRecommendationChanged =
    "the recommended model changed; refresh and try again";
constexpr std::string_view kClosedBeforeAnswer =
    "Agent Models closed before the local model manager answered";

void write_flag(mirn::collab::Document& document, std::string_view key, bool value) {
    ControlDocument(document).key(std::string(key)).write_bool(value);
}

const InstalledLocalModel* find_model(const LocalModelSnapshot& snapshot, std::string_view id) {
    for (const InstalledLocalModel& model : snapshot.models) {
        if (model.package.id == id) return &model;
    }
    return nullptr;
}

bool offers(const InstalledLocalModel& model, ModelAction action) {
    for (ModelAction offered : model_actions(model.phase)) {
        if (offered == action) return true;
    }
    return false;
}

ModelJob model_job(const InstalledLocalModel& model, ModelAction action) {
    ModelJob job;
    const LocalModelPackage& package = model.package;
    switch (action) {
        case ModelAction::start:
            job.command = ModelJob::Command::start;
            job.operation = op::Start{package.id};
            break;
        case ModelAction::stop:
            job.command = ModelJob::Command::stop;
            job.operation = op::Stop{package.id};
            break;
        case ModelAction::remove:
            job.command = ModelJob::Command::remove;
            job.operation = op::Remove{package.id};
            break;
        case ModelAction::retry:
            job.command = ModelJob::Command::install;
            job.package = package;
            job.operation = op::Retry{package.id, package.revision};
            break;
    }
    job.model_id = package.id;
    job.failure_lead = fmt::format("{} failed: ", action_label(action));
    job.success_text = fmt::format("{} request accepted by the local model manager",
                                   action_label(action));
    return job;
}

}  // namespace

AgentModelsPane::AgentModelsPane(std::shared_ptr<const LocalModelService> service,
                                 ProviderStore store, Clock clock)
    : service_(std::move(service)), store_(std::move(store)), clock_(std::move(clock)) {
    state_.snapshot = fallback_snapshot();
    last_refresh_ = clock_();
    // The first snapshot goes to the worker too; the page shows the providers meanwhile.
    jobs_.push_back(ModelJob::refresh());
    // The page shows the providers as another program leaves them too; the files are read on
    // the page's watch, and the vault only ever on a worker.
    take_provider_files(read_provider_files(store_));
    follow_files({store_.config, store_.key_dir / mirn::model_gateway::kKeyFileName},
                 [store = store_] { return read_provider_files(store); },
                 [this](ProviderFiles files) { take_provider_files(std::move(files)); });
}

AgentModelsPane::~AgentModelsPane() {
    buffers_->wipe_api_keys();
    // A save taken is carried out whether or not its page is still open: the next page of the
    // kind takes what it came to.
    ProviderSaves::park(std::move(provider_saves_));
    const auto fail = [&](const ModelJob& job) {
        if (job.operation) complete(*job.operation, DeviceLocalOutcome::failure(kClosedBeforeAnswer));
    };
    if (job_in_flight_) {
        // The model manager may still accept the command: its answer, not the page closing,
        // ends the operation, and until then no second command of the kind can start.
        std::lock_guard lock(orphan_->mutex);
        if (auto done = worker_.poll()) {
            if (job_in_flight_->operation) complete(*job_in_flight_->operation, job_outcome(*done));
        } else if (job_in_flight_->operation && worker_.is_active()) {
            auto key = actions::operation_key(kCommand, *job_in_flight_->operation);
            if (key) {
                orphan_->status = status_of(*job_in_flight_->operation);
                orphan_->key = std::move(*key);
            }
        } else {
            fail(*job_in_flight_);
        }
    }
    for (const ModelJob& job : jobs_) fail(job);
    // A request taken from the cell but not yet acted on.
    if (auto request = inbox_.next()) {
        complete(request->operation, DeviceLocalOutcome::failure(kClosedBeforeAnswer));
    }
}

AgentModelsPane& AgentModelsPane::with_staging_status(
    mirn::toolkit::LocalState<OperationStatus> cell) {
    staging_status_ = std::move(cell);
    return *this;
}

AgentModelsPane& AgentModelsPane::with_provider_notices(
    mirn::toolkit::LocalState<std::optional<std::string>> cell) {
    provider_notice_ = std::move(cell);
    return *this;
}

std::vector<mirn::actions::Resource> AgentModelsPane::resources() const {
    return {agent_models_resource(
        provider_files_.config,
        state_.service_available ? std::optional(state_.snapshot) : std::nullopt)};
}

void AgentModelsPane::sync_state(mirn::toolkit::SyncContext&) {
    const AgentModelsState before = state_;
    receive_results();
    if (!provider_saves_->busy()) {
        if (std::shared_ptr<ProviderSaves> left = ProviderSaves::take_parked()) {
            provider_saves_ = std::move(left);
        }
    }
    if (auto keys = keys_job_.poll()) {
        stored_keys_ = std::move(*keys);
        keys_asked_ = keys_asking_;
        state_changed();
    }
    take_provider_saves();
    take_notice();
    provider_presses();
    inbox_.collect();
    // Requests wait for the first answer: until then the pane cannot tell what they name.
    if (state_.answered) {
        seed();
        if (auto request = inbox_.next()) take_request(*request);
        run_presses();
    }
    start_next_job();
    set_waiting(job_in_flight_.has_value() || !jobs_.empty() || provider_saves_->busy() ||
                keys_job_.is_active());
    if (!(state_ == before)) state_changed();
}

void AgentModelsPane::receive_results() {
    if (!job_in_flight_) return;
    if (auto done = worker_.poll()) {
        job_in_flight_.reset();
        apply(std::move(*done));
    } else if (!worker_.is_active()) {
        // The window no longer takes results; nothing will arrive.
        ModelJob lost = *std::exchange(job_in_flight_, std::nullopt);
        if (lost.operation) complete(*lost.operation, DeviceLocalOutcome::failure(kClosedBeforeAnswer));
    }
}

// In order: the message, the local provider, the snapshot, the completion.
void AgentModelsPane::apply(ModelJobDone done) {
    const ModelJob& job = done.job;
    if (job.answer_at) {
        // Said by the card's button, whatever came of it; a refusal is not said again below.
        DeviceLocalOutcome outcome = job_outcome(done);
        answer_press(*job.answer_at, as_sentence(outcome.message));
        if (done.failure) {
            if (job.operation) complete(*job.operation, std::move(outcome));
            return;
        }
    }
    if (done.failure) {
        DeviceLocalOutcome outcome = job_outcome(done);
        state_.message = outcome.message;
        state_.message_at = job.pressed ? std::optional(job.model_id) : std::nullopt;
        if (job.pressed) {
            // The refusal under the model's buttons replaces what an earlier press came to.
            withdraw_answer();
            answer_fresh_ = true;
            state_changed();
        }
        if (job.operation) complete(*job.operation, std::move(outcome));
        return;
    }
    if (!done.snapshot) return;
    snapshot_listing().remember(known_snapshot(*done.snapshot), std::move(done.read_from));
    if (*done.snapshot) {
        // Only an answered snapshot moves the local provider; an outage must not erase it.
        provider_saves_->run([store = store_, models = (*done.snapshot)->models] {
            sync_local_provider(store, models);
        });
        const std::vector<InstalledLocalModel> before = std::move(state_.snapshot.models);
        state_.snapshot = std::move(**done.snapshot);
        state_.service_available = true;
        state_.message.reset();
        state_.message_at.reset();
        if (job.pressed && job.command == ModelJob::Command::remove) {
            tell_model_removed(before, job.model_id);
        } else if (job.pressed) {
            tell_model_press(job.model_id);
        }
    } else {
        state_.service_available = false;
    }
    state_.answered = true;
    last_refresh_ = clock_();
    // A recommendation that changed hides its confirmation.
    if (state_.pending_install &&
        (!state_.snapshot.recommendation || state_.snapshot.recommendation->id != *state_.pending_install)) {
        state_.pending_install.reset();
    }
    if (job.operation) complete(*job.operation, job_outcome(done));
}

void AgentModelsPane::tell_model_removed(const std::vector<InstalledLocalModel>& before,
                                         const std::string& id) {
    const auto at = std::ranges::find(before, id, [](const auto& model) { return model.package.id; });
    if (at == before.end()) return;
    const std::string& name = at->package.name;
    const std::vector<InstalledLocalModel>& now = state_.snapshot.models;
    if (find_model(state_.snapshot, id) != nullptr) {
        // Still listed while the model manager removes it: said under its own buttons.
        state_.message = fmt::format("The local model manager accepted the removal of {}.", name);
        state_.message_at = id;
        answer_fresh_ = true;
        state_changed();
        return;
    }
    // Its card went with the confirmation: the words and the keyboard go to the like button of
    // the model that took its place, else of the one before it, else to the set-up button above.
    const std::vector<std::string> stems = model_key_stems(now);
    const auto heir_of = [&](std::size_t index) {
        const std::vector<ModelAction> actions = model_actions(now[index].phase);
        const bool removable = std::ranges::find(actions, ModelAction::remove) != actions.end();
        if (!removable && actions.empty()) return std::optional<std::string>();
        return std::optional(
            model_control_id(stems[index], removable ? ModelAction::remove : actions.front()));
    };
    const auto position = static_cast<std::size_t>(at - before.begin());
    std::optional<std::string> heir;
    for (std::size_t i = position; i < now.size() && !heir; ++i) heir = heir_of(i);
    for (std::size_t i = std::min(position, now.size()); i > 0 && !heir; --i) heir = heir_of(i - 1);
    if (!heir) heir = "agent-models-setup-local";
    answer_press(*heir, fmt::format("{} was removed from this device.", name));
    hand_keyboard_if_lost_to(std::move(*heir));
}

void AgentModelsPane::tell_model_press(const std::string& id) {
    const InstalledLocalModel* model = find_model(state_.snapshot, id);
    if (model == nullptr) return;
    const std::vector<ModelAction> actions = model_actions(model->phase);
    if (actions.empty()) return;
    const std::vector<std::string> stems = model_key_stems(state_.snapshot.models);
    const auto index = static_cast<std::size_t>(model - state_.snapshot.models.data());
    // "Start" becomes "Stop" (another control): the words and the keyboard go to the model's
    // first button, which stands where the pressed one stood.
    std::string control = model_control_id(stems[index], actions.front());
    answer_press(control, fmt::format("{}: {}.", model->package.name, phase_label(model->phase)));
    hand_keyboard_if_lost_to(std::move(control));
}

void AgentModelsPane::take_notice() {
    std::optional<std::string> notice = provider_notice_.get();
    if (!notice) return;
    provider_notice_.publish(std::nullopt);
    tell_provider_message(std::move(*notice), std::nullopt);
    // The notice tells of the files as its press left them; a later change is not its news.
    take_provider_files(read_provider_files(store_));
    state_changed();
}

void AgentModelsPane::take_provider_files(ProviderFiles files) {
    if (files.stamp == provider_files_.stamp) return;
    const bool first = provider_files_.stamp.empty();
    // What the vault said of a key file that changed since is no longer said.
    if (files.keys_stamp != provider_files_.keys_stamp) {
        stored_keys_.reset();
        keys_asked_.clear();
    }
    provider_files_ = std::move(files);
    provider_ids_ = provider_ids(provider_files_.config);
    std::vector<HostedProvider> hosted_before = std::exchange(hosted_, {});
    for (const auto& profile : provider_files_.config.providers()) {
        if (profile.kind != mirn::agent_provider_config::ProviderKind::local) {
            hosted_.push_back({profile.id, std::string(profile.display_label())});
        }
    }
    ask_stored_keys();
    std::optional<std::string> removed;
    if (state_.pending_provider_removal &&
        std::ranges::find(provider_ids_, *state_.pending_provider_removal) ==
            provider_ids_.end()) {
        removed = std::exchange(state_.pending_provider_removal, std::nullopt);
    }
    if (first) return;
    // Something else changed the files (a provider removed with its key, a setting from
    // outside): the card loads them anew, and a notice about them as they were is dropped.
    if (state_.provider_message && !provider_message_of_press_) {
        tell_provider_message(std::nullopt, std::nullopt);
    }
    if (removed) tell_provider_removed(hosted_before, *removed);
    state_changed();
}

void AgentModelsPane::ask_stored_keys() {
    keys_asking_ = provider_ids_;
    keys_job_.spawn([store = store_, ids = provider_ids_](JobTicket<StoredKeys> ticket,
                                                           std::stop_token) {
        std::move(ticket).publish(read_stored_keys(store, ids));
    });
}

void AgentModelsPane::tell_provider_removed(const std::vector<HostedProvider>& before,
                                            const std::string& id) {
    const auto at = std::ranges::find(before, id, &HostedProvider::id);
    if (at == before.end()) return;
    const auto listed = [&](const HostedProvider& provider) {
        return std::ranges::find(hosted_, provider.id, &HostedProvider::id) != hosted_.end();
    };
    // The confirmation went with its provider: the words and the keyboard go to the like
    // button of the provider that took its place, else of the one before it, else to the
    // card's own buttons above the list.
    std::string heir = "agent-models-add-openai";
    if (auto next = std::find_if(std::next(at), before.end(), listed); next != before.end()) {
        heir = fmt::format("agent-models-remove-provider-{}", next->id);
    } else if (auto previous = std::find_if(std::make_reverse_iterator(at), before.rend(), listed);
               previous != before.rend()) {
        heir = fmt::format("agent-models-remove-provider-{}", previous->id);
    }
    answer_press(heir, fmt::format("{} was removed.", at->label));
    hand_keyboard_if_lost_to(std::move(heir));
}

void AgentModelsPane::tell_provider_message(std::optional<std::string> text,
                                            std::optional<std::string> control) {
    // The answer under a button goes with the message it says: a later one, about another
    // press or about the providers, takes its place.
    if (state_.provider_message_control) withdraw_answer();
    provider_message_of_press_ = false;
    if (text && control) answer_press(*control, *text);
    state_.provider_message = std::move(text);
    state_.provider_message_control = std::move(control);
}

void AgentModelsPane::provider_presses() {
    mirn::collab::Document& doc = document();
    const mirn::collab::ObjId root = mirn::collab::ObjId::root();
    for (const std::string& id : provider_ids_) {
        if (doc_take_flag(doc, root, provider_details_press(id))) {
            // What was typed when pressed is saved, whatever is typed while it waits.
            if (const std::optional<ProviderFields> typed = buffers_->shown_fields(id)) {
                ProviderFields pressed{
                    mirn::toolkit::LocalState<std::string>::create(typed->name.get()),
                    mirn::toolkit::LocalState<std::string>::create(typed->endpoint.get()),
                    mirn::toolkit::LocalState<std::string>::create(typed->model.get()),
                    typed->endpoint_refusal};
                save_provider(fmt::format("agent-models-save-provider-{}", id),
                              [store = store_, id, pressed] {
                                  return save_provider_details(store, id, pressed);
                              });
            }
        }
        if (doc_take_flag(doc, root, provider_key_press(id))) {
            // The key leaves the field for the save, inside it alone: the field is empty from
            // now on, and the buffer the save carries is zeroed however it ends.
            mirn::secret::SecretBuffer field = buffers_->api_key(id);
            mirn::secret::SecretString taken;
            field.edit([&](mirn::secret::SecretString& text) { taken.swap(text); });
            field.clear();
            std::string control = fmt::format("agent-models-set-api-key-{}", id);
            // An empty field is refused at the press, in the person's sight: behind a save that
            // waits on another program's lock it would be said only after that wait, when the
            // person may have gone on, for nothing the lock has a part in.
            if (std::optional<std::string> refusal = unsavable_key(taken.view())) {
                refuse_at_press(std::move(control), std::move(*refusal));
            } else {
                mirn::secret::SecretBuffer carried;
                carried.set(std::move(taken));
                save_provider(std::move(control),
                              [store = store_, id, carried = std::move(carried)]() mutable {
                                  return save_provider_key(store, id, carried);
                              });
            }
        }
        if (doc_take_flag(doc, root, provider_key_removal_press(id))) {
            save_provider(fmt::format("agent-models-remove-api-key-{}", id),
                          [store = store_, id] { return remove_provider_key(store, id); });
        }
        if (doc_take_flag(doc, root, provider_removal_press(id))) {
            state_.pending_provider_removal = id;
        }
        if (doc_take_flag(doc, root, provider_keep_press(id)) &&
            state_.pending_provider_removal == id) {
            state_.pending_provider_removal.reset();
        }
    }
}

void AgentModelsPane::save_provider(std::string control, ProviderSaves::Save save) {
    mirn::actions::LaterAnswer answer = control_save_began({control});
    provider_saves_->run_answering(std::move(control), std::move(answer), std::move(save));
}

void AgentModelsPane::refuse_at_press(std::string control, std::string refusal) {
    mirn::actions::LaterAnswer answer;
    answer.give(std::unexpected(mirn::actions::ActionError::rejected(refusal)));
    // The press (an Activate too) is answered by this refusal, as by a save's.
    mirn::actions::answer_later(answer);
    tell_provider_message(std::move(refusal), std::move(control));
    // The refusal is of the press, not of the files: a reading of them that comes after it is
    // no reason to drop it.
    provider_message_of_press_ = true;
    state_changed();
}

void AgentModelsPane::take_provider_saves() {
    std::optional<ProviderSaves::Told> told;
    while (std::optional<std::optional<ProviderSaves::Told>> notice = provider_saves_->take()) {
        if (*notice) told = std::move(*notice);
    }
    if (!told) return;
    // The notice tells of the files as the saves left them: their change is its news, not
    // another program's.
    take_provider_files(read_provider_files(store_));
    tell_provider_message(std::move(told->text), std::move(told->control));
    state_changed();
}

bool AgentModelsPane::say_save_refusal_in_place(std::string_view, std::string_view) {
    return true;
}

void AgentModelsPane::seed() {
    if (seeded_) return;
    seeded_ = true;
    mirn::collab::Document& doc = document();
    for (std::string_view key : {kAcceleratorSetupKey, kLocalSetupKey, kLocalConfirmKey, kLocalCancelKey}) {
        write_flag(doc, key, false);
    }
    const std::vector<std::string> stems = model_key_stems(state_.snapshot.models);
    for (std::size_t i = 0; i < stems.size(); ++i) {
        for (ModelAction action : model_actions(state_.snapshot.models[i].phase)) {
            write_flag(doc, action_key(stems[i], action), false);
        }
        write_flag(doc, keep_key(stems[i]), false);
    }
}

void AgentModelsPane::take_request(const TakenOperation<AgentModelOperation>& request) {
    mirn::collab::Document& doc = document();
    const LocalModelSnapshot& snapshot = state_.snapshot;
    const auto refuse = [&](std::string_view why) {
        inbox_.answer(request.key, DeviceLocalOutcome::failure(why));
    };
    if (std::holds_alternative<op::StageAccelerator>(request.operation)) {
        write_flag(doc, kAcceleratorSetupKey, true);
        return;
    }
    if (const auto* install = std::get_if<op::Install>(&request.operation)) {
        const auto& recommended = snapshot.recommendation;
        if (!recommended || recommended->id != install->id ||
            recommended->revision != install->revision) {
            return refuse(kRecommendationChanged);
        }
        write_flag(doc, kLocalConfirmKey, true);
        return;
    }
    const auto [id, action] = std::visit(
        [](const auto& o) -> std::pair<std::string, ModelAction> {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, op::Start>) return {o.id, ModelAction::start};
            if constexpr (std::is_same_v<T, op::Stop>) return {o.id, ModelAction::stop};
            if constexpr (std::is_same_v<T, op::Retry>) return {o.id, ModelAction::retry};
            if constexpr (std::is_same_v<T, op::Remove>) return {o.id, ModelAction::remove};
            return {std::string(), ModelAction::start};
        },
        request.operation);
    const InstalledLocalModel* model = find_model(snapshot, id);
    if (model == nullptr || !offers(*model, action)) return refuse(kModelGone);
    if (const auto* retry = std::get_if<op::Retry>(&request.operation);
        retry != nullptr && retry->revision != model->package.revision) {
        return refuse(kModelGone);
    }
    // The request acts by model id, whatever key the model's buttons carry.
    press_model(*model, action, false);
}

void AgentModelsPane::run_presses() {
    mirn::collab::Document& doc = document();
    const mirn::collab::ObjId root = mirn::collab::ObjId::root();
    LocalModelSnapshot& snapshot = state_.snapshot;
    if (doc_take_flag(doc, root, kAcceleratorSetupKey)) {
        ModelJob job;
        job.command = ModelJob::Command::stage_accelerator;
        job.operation = op::StageAccelerator{};
        job.failure_lead = "Accelerator setup could not start: ";
        job.success_text = "Accelerator setup request accepted by the local model manager";
        enqueue(std::move(job));
    }
    if (doc_take_flag(doc, root, kLocalSetupKey) && snapshot.recommendation) {
        state_.pending_install = snapshot.recommendation->id;
    }
    if (doc_take_flag(doc, root, kLocalCancelKey)) state_.pending_install.reset();
    if (doc_take_flag(doc, root, kLocalConfirmKey) && snapshot.recommendation) {
        const LocalModelPackage& recommended = *snapshot.recommendation;
        const AgentModelOperation install = op::Install{recommended.id, recommended.revision};
        if (state_.pending_install == recommended.id || operation_running(install)) {
            const bool asked = state_.pending_install == recommended.id;
            state_.pending_install.reset();
            ModelJob job;
            if (asked) {
                // The licence and its buttons go with the press: "Set up on this device" takes
                // their place, and says what came of it.
                job.answer_at = "agent-models-setup-local";
                hand_keyboard_if_lost_to(*job.answer_at);
            }
            job.command = ModelJob::Command::install;
            job.package = recommended;
            job.model_id = recommended.id;
            job.operation = install;
            job.failure_lead = "Installation could not start: ";
            job.success_text = "Model installation request accepted by the local model manager";
            enqueue(std::move(job));
        }
    }
    // The models as they stand before any press acts.
    const std::vector<InstalledLocalModel> models = snapshot.models;
    const std::vector<std::string> stems = model_key_stems(models);
    for (std::size_t i = 0; i < models.size(); ++i) {
        const std::string& id = models[i].package.id;
        for (ModelAction action : model_actions(models[i].phase)) {
            if (doc_take_flag(doc, root, action_key(stems[i], action))) {
                press_model(models[i], action, true);
            }
        }
        if (doc_take_flag(doc, root, keep_key(stems[i])) && state_.pending_remove == id) {
            // The question is withdrawn with it.
            state_.pending_remove.reset();
        }
    }
}

void AgentModelsPane::press_model(const InstalledLocalModel& model, ModelAction action,
                                  bool pressed) {
    const std::string& id = model.package.id;
    if (action == ModelAction::remove) {
        if (state_.pending_remove != id && !operation_running(op::Remove{id})) {
            // The question shows under the model's buttons, by the press that asked.
            state_.pending_remove = id;
            return;
        }
        state_.pending_remove.reset();
    }
    ModelJob job = model_job(model, action);
    job.pressed = pressed;
    enqueue(std::move(job));
}

void AgentModelsPane::enqueue(ModelJob job) { jobs_.push_back(std::move(job)); }

void AgentModelsPane::start_next_job() {
    if (job_in_flight_ || jobs_.empty()) return;
    auto ticket = worker_.begin();
    if (!ticket) return;
    ModelJob job = std::move(jobs_.front());
    jobs_.pop_front();
    job_in_flight_ = job;
    orphan_ = std::make_shared<OrphanAnswer>();
    mirn::rt::app::app().spawn_blocking([service = service_, job = std::move(job),
                                         ticket = std::move(*ticket), orphan = orphan_]() mutable {
        ModelJobDone done = run_model_job(*service, std::move(job));
        std::lock_guard lock(orphan->mutex);
        if (orphan->status) {
            publish_outcome(*orphan->status, orphan->key, job_outcome(done));
            return;
        }
        std::move(ticket).publish(std::move(done));
    });
}

bool AgentModelsPane::refresh_due() const {
    return state_.answered && is_busy(state_.snapshot) && !job_in_flight_ && jobs_.empty() &&
           clock_() - last_refresh_ >= kBusyRefresh;
}

bool AgentModelsPane::update() {
    const bool child = Pane::update();
    if (refresh_due()) {
        enqueue(ModelJob::refresh());
        start_next_job();
        set_waiting(true);
    }
    return child || (state_.answered && is_busy(state_.snapshot));
}

std::optional<mirn::toolkit::Deadline> AgentModelsPane::next_wake_deadline() const {
    std::optional<mirn::toolkit::Deadline> deadline = Pane::next_wake_deadline();
    if (!state_.answered || !is_busy(state_.snapshot)) return deadline;
    const mirn::toolkit::Deadline refresh =
        mirn::toolkit::Deadline::from(last_refresh_ + kBusyRefresh);
    if (!deadline || refresh < *deadline) return refresh;
    return deadline;
}

bool AgentModelsPane::operation_running(const AgentModelOperation& operation) const {
    auto key = actions::operation_key(kCommand, operation);
    return key && is_running(status_of(operation).get(), *key);
}

void AgentModelsPane::complete(const AgentModelOperation& operation, DeviceLocalOutcome outcome) {
    auto key = actions::operation_key(kCommand, operation);
    if (key) publish_outcome(status_of(operation), *key, std::move(outcome));
}

const mirn::toolkit::LocalState<OperationStatus>& AgentModelsPane::status_of(
    const AgentModelOperation& operation) const {
    if (staging_status_ && std::holds_alternative<op::StageAccelerator>(operation)) {
        return *staging_status_;
    }
    return inbox_.status();
}

mirn::toolkit::WidgetBox AgentModelsPane::view() const {
    const bool new_question = state_.pending_remove && state_.pending_remove != asked_shown_;
    asked_shown_ = state_.pending_remove;
    ViewInputs inputs{state_,
                      document(),
                      store_,
                      buffers_,
                      {provider_files_, stored_keys_, keys_asked_},
                      new_question,
                      std::exchange(answer_fresh_, false),
                      model_heights_,
                      provider_heights_};
    return agent_models_view(inputs);
}

mirn::toolkit::WidgetBox make_pane(const PaneInputs& inputs) {
    auto pane = std::make_unique<AgentModelsPane>();
    pane->with_operation_cells(inputs);
    if (inputs.staging_status) pane->with_staging_status(*inputs.staging_status);
    if (inputs.provider_notices) pane->with_provider_notices(*inputs.provider_notices);
    return pane;
}

}  // namespace settings::panes::agent_models
