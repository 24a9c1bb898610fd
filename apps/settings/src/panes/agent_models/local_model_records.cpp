/*
 * Turns the model manager's JSON snapshot into a LocalModelSnapshot and answers small questions
 * about one. Plain records are read through mirn::json record descriptions. The two tagged
 * objects, each model's phase and the accelerator status, are first kept as raw JSON values and
 * then mapped by their "state" text through TaggedReader. Parsing stops at the first failure and
 * returns its text. The predicates at the end (busy, loopback serving, install allowed) read only
 * the parsed structs.
 */
#include "panes/agent_models/local_model_records.hpp"

#include <fmt/format.h>

#include <utility>

#include "json/json.hpp"

namespace settings::panes::agent_models {

// Each HardwareFit enumerator has exactly one JSON text here.
constexpr auto json_enum(std::type_identity<HardwareFit>) {
    return mirn::json::enumeration<HardwareFit>("HardwareFit",
                                                {{HardwareFit::excellent, "excellent"},
                                                 {HardwareFit::good, "good"},
                                                 {HardwareFit::tight, "tight"},
                                                 {HardwareFit::unsupported, "unsupported"}});
}

inline auto json_record(std::type_identity<HardwareRecommendation>) {
    using namespace mirn::json;
    using H = HardwareRecommendation;
    return record<H>("HardwareRecommendation", field("fit", &H::fit),
                     field("memory_gib", &H::memory_gib), field("accelerator", &H::accelerator),
                     field("accelerator_memory_gib", &H::accelerator_memory_gib),
                     field("free_storage_gib", &H::free_storage_gib),
                     field("reason", &H::reason));
}

// Only `vision` and `face_recognition` get a default here: false when the key is absent.
inline auto json_record(std::type_identity<LocalModelPackage>) {
    using namespace mirn::json;
    using P = LocalModelPackage;
    return record<P>("LocalModelPackage", field("id", &P::id), field("name", &P::name),
                     field("description", &P::description), field("source", &P::source),
                     field("revision", &P::revision), field("license", &P::license),
                     field("license_url", &P::license_url),
                     field("download_bytes", &P::download_bytes),
                     field("installed_bytes", &P::installed_bytes),
                     field("vision", &P::vision).or_value(false),
                     field("face_recognition", &P::face_recognition).or_value(false));
}

inline auto json_record(std::type_identity<LocalModelEndpoint>) {
    using namespace mirn::json;
    using E = LocalModelEndpoint;
    return record<E>("LocalModelEndpoint", field("url", &E::url),
                     field("model_id", &E::model_id));
}

namespace phase {

// These phase records describe only the keys besides "state". TaggedReader::fields uses them after
// the state text has picked the variant.
inline auto json_record(std::type_identity<Downloading>) {
    using namespace mirn::json;
    using D = Downloading;
    return record<D>("Downloading", field("downloaded_bytes", &D::downloaded_bytes),
                     field("total_bytes", &D::total_bytes));
}
inline auto json_record(std::type_identity<Installing>) {
    using namespace mirn::json;
    using I = Installing;
    return record<I>("Installing", field("percent", &I::percent),
                     field("message", &I::message));
}
inline auto json_record(std::type_identity<Ready>) {
    using namespace mirn::json;
    using R = Ready;
    return record<R>("Ready", field("running", &R::running), field("endpoint", &R::endpoint));
}
inline auto json_record(std::type_identity<Error>) {
    using namespace mirn::json;
    return record<Error>("Error", field("message", &Error::message));
}
}  // namespace phase

namespace accelerator {

// Error is the only accelerator state with further keys; map_status builds the other states
// without reading anything more.
inline auto json_record(std::type_identity<Error>) {
    using namespace mirn::json;
    return record<Error>("Error", field("message", &Error::message));
}

}  // namespace accelerator

namespace {

// The document as read, with the two internally tagged objects kept whole until mapped.
struct RawModel {
    LocalModelPackage package;
    // Kept as a raw JSON value so its "state" can be checked before a record is chosen for it.
    mirn::json::Value phase;
};
struct RawAccelerator {
    std::string boot_pack_id;
    mirn::json::Value status;
};
// Mirrors LocalModelSnapshot, except that models and the accelerator setup still hold their tagged
// objects unmapped.
struct RawSnapshot {
    HardwareRecommendation hardware;
    std::optional<LocalModelPackage> recommendation;
    std::vector<RawModel> models;
    std::optional<RawAccelerator> accelerator_setup;
};

inline auto json_record(std::type_identity<RawModel>) {
    using namespace mirn::json;
    return record<RawModel>("InstalledLocalModel", field("package", &RawModel::package),
                            field("phase", &RawModel::phase));
}
inline auto json_record(std::type_identity<RawAccelerator>) {
    using namespace mirn::json;
    return record<RawAccelerator>("AcceleratorSetup",
                                  field("boot_pack_id", &RawAccelerator::boot_pack_id),
                                  field("status", &RawAccelerator::status));
}
inline auto json_record(std::type_identity<RawSnapshot>) {
    using namespace mirn::json;
    using S = RawSnapshot;
    return record<S>("LocalModelSnapshot", field("hardware", &S::hardware),
                     field("recommendation", &S::recommendation),
                     field("models", &S::models).or_value(std::vector<RawModel>{}),
                     field("accelerator_setup", &S::accelerator_setup));
}

constexpr std::string_view kStateKey = "state";

// The variant named by the object's "state". `where` names the object in errors.
template <class Variant>
class TaggedReader {
  public:
    // Holds a reference and a view, so the JSON value and the `where` text must outlive the
    // reader. Each use here stays within a single call.
    TaggedReader(const mirn::json::Value& value, std::string_view where)
        : value_(value), where_(where) {}

    // Checked in order: the value is an object, then it has "state", then "state" is a string. For
    // example, {"state": 3} at models[0].phase fails with "`models[0].phase.state` must be a
    // text".
    std::expected<std::string, std::string> state() const {
        if (value_.as_object() == nullptr) {
            return std::unexpected(fmt::format("`{}` must be an object with a `state`", where_));
        }
        const mirn::json::Value* state = value_.find(kStateKey);
        if (state == nullptr) {
            return std::unexpected(fmt::format("`{}` has no `state`", where_));
        }
        if (state->as_string() == nullptr) {
            return std::unexpected(fmt::format("`{}.state` must be a text", where_));
        }
        return *state->as_string();
    }

    // The variant's further keys, read by their record; the other keys are skipped.
    template <class T>
    std::expected<Variant, std::string> fields() const {
        // Writes the subtree back to text and reads it as T, so the ordinary record reader can
        // read a part of an already parsed document.
        auto read = mirn::json::read<T>(mirn::json::write(value_));
        if (!read) {
            return std::unexpected(fmt::format("invalid `{}`: {}", where_, read.error().reason));
        }
        return Variant(std::move(*read));
    }

    std::expected<Variant, std::string> unknown(std::string_view state) const {
        return std::unexpected(
            fmt::format("unknown `{}.state` `{}`", where_, state));
    }

  private:
    const mirn::json::Value& value_;
    std::string_view where_;
};

// `where` names the object in the errors. For example,
// {"state":"downloading","downloaded_bytes":5,"total_bytes":10} becomes Downloading{5, 10}.
std::expected<LocalModelPhase, std::string> map_phase(const mirn::json::Value& value,
                                                      std::string_view where) {
    TaggedReader<LocalModelPhase> reader(value, where);
    auto state = reader.state();
    if (!state) return std::unexpected(state.error());
    if (*state == "downloading") return reader.fields<phase::Downloading>();
    if (*state == "installing") return reader.fields<phase::Installing>();
    if (*state == "ready") return reader.fields<phase::Ready>();
    if (*state == "error") return reader.fields<phase::Error>();
    // Any other state text fails: "paused" at models[1].phase gives "unknown
    // `models[1].phase.state` `paused`".
    return reader.unknown(*state);
}

// Keys beside "state" are never read for the five states without fields.
std::expected<AcceleratorSetupState, std::string> map_status(const mirn::json::Value& value) {
    TaggedReader<AcceleratorSetupState> reader(value, "accelerator_setup.status");
    auto state = reader.state();
    if (!state) return std::unexpected(state.error());
    if (*state == "available") return accelerator::Available{};
    if (*state == "queued") return accelerator::Queued{};
    if (*state == "staging") return accelerator::Staging{};
    if (*state == "restart_required") return accelerator::RestartRequired{};
    if (*state == "active") return accelerator::Active{};
    if (*state == "error") return reader.fields<accelerator::Error>();
    return reader.unknown(*state);
}

}  // namespace

std::string_view fit_label(HardwareFit fit) {
    switch (fit) {
        case HardwareFit::excellent:
            return "Excellent fit";
        case HardwareFit::good:
            return "Good fit";
        case HardwareFit::tight:
            return "Will run, with limits";
        case HardwareFit::unsupported:
            return "Not enough memory";
    }
    // Reached only by a value outside the enumerators, for example one cast from a number; it gets
    // the unsupported text.
    return "Not enough memory";
}

// A malformed document, or any model or status that fails to map, makes the whole parse fail; no
// partial snapshot is returned.
std::expected<LocalModelSnapshot, std::string> parse_local_model_snapshot(std::string_view bytes) {
    auto raw = mirn::json::read_bytes<RawSnapshot>(bytes);
    if (!raw) return std::unexpected(raw.error().message);
    LocalModelSnapshot snapshot;
    snapshot.hardware = std::move(raw->hardware);
    snapshot.recommendation = std::move(raw->recommendation);
    // The index goes into the error location, so a bad third model is reported as models[2].phase.
    for (std::size_t i = 0; i < raw->models.size(); ++i) {
        RawModel& model = raw->models[i];
        auto mapped = map_phase(model.phase, fmt::format("models[{}].phase", i));
        if (!mapped) return std::unexpected(mapped.error());
        // Models keep the order the document lists them in.
        snapshot.models.push_back({std::move(model.package), std::move(*mapped)});
    }
    // With no accelerator_setup in the document, the snapshot keeps none, and install_allowed then
    // looks only at the fit.
    if (raw->accelerator_setup) {
        auto status = map_status(raw->accelerator_setup->status);
        if (!status) return std::unexpected(status.error());
        snapshot.accelerator_setup =
            AcceleratorSetup{std::move(raw->accelerator_setup->boot_pack_id), std::move(*status)};
    }
    return snapshot;
}

bool is_busy(const LocalModelPhase& phase) {
    return std::holds_alternative<phase::Downloading>(phase) ||
           std::holds_alternative<phase::Installing>(phase);
}

bool is_busy(const AcceleratorSetupState& state) {
    return std::holds_alternative<accelerator::Queued>(state) ||
           std::holds_alternative<accelerator::Staging>(state);
}

// True when any model is downloading or installing, or the accelerator setup is queued or staging.
// Without an accelerator setup, only the models count.
bool is_busy(const LocalModelSnapshot& snapshot) {
    for (const InstalledLocalModel& model : snapshot.models) {
        if (is_busy(model.phase)) return true;
    }
    return snapshot.accelerator_setup && is_busy(snapshot.accelerator_setup->status);
}

bool served_on_loopback(const InstalledLocalModel& model) {
    const auto* ready = std::get_if<phase::Ready>(&model.phase);
    if (ready == nullptr || !ready->running || !ready->endpoint) return false;
    const LocalModelEndpoint& endpoint = *ready->endpoint;
    return endpoint.model_id == model.package.id &&
           (endpoint.url.starts_with("http://127.0.0.1:") ||
            endpoint.url.starts_with("http://[::1]:"));
}

// An unsupported fit always forbids installing. Otherwise installing is allowed only when there is
// no accelerator setup, or its status is Active. Every other status, Available and Error included,
// blocks it.
bool install_allowed(const LocalModelSnapshot& snapshot) {
    if (snapshot.hardware.fit == HardwareFit::unsupported) return false;
    return !snapshot.accelerator_setup ||
           std::holds_alternative<accelerator::Active>(snapshot.accelerator_setup->status);
}

}  // namespace settings::panes::agent_models
