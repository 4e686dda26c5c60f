/*
 * Turns the window placement into JSON text and back by expanding one property list twice, so the
 * writer and the reader cover the same members.
 */
#include "Veltrix/Models/WindowConfigModel.h"

namespace {

// A member that holds NaN (unknown) is left out rather than failing the whole write.
template <typename T>
void WriteKnown(settings_json::Writer& w, const char* name, const T& value) {
    // The NaN test is compiled only for floating-point members; an int32_t has no unknown value,
    // so WindowState is written each time.
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value)) {
            return;
        }
    }
    w.Key(name);
    settings_json::Value<T>::Write(w, value);
}

}  // namespace

std::string WindowConfigModel::ToJson(const WindowConfigModel& model) {
    settings_json::Writer w;
    w.BeginObject();
#define VELTRIX_WINDOW_WRITE(Type, Name, Default) WriteKnown<Type>(w, #Name, model.Name##_);
    WINDOW_CONFIG_MODEL_PROPERTIES(VELTRIX_WINDOW_WRITE)
#undef VELTRIX_WINDOW_WRITE
    w.EndObject();
    return w.Take();
}

std::optional<WindowConfigModel> WindowConfigModel::FromJson(std::string_view text) {
    const auto json = settings_json::ParseStrict(text);
    // A null section gives no model at all, whereas an empty object gives a model that holds its
    // defaults.
    if (json.is_null()) {
        return std::nullopt;
    }
    WindowConfigModel model;
    for (const auto& [key, value] : settings_json::RequireObject(json, "application_window").items()) {
        WINDOW_CONFIG_MODEL_PROPERTIES(VELTRIX_PROPERTY_READ)
    }
    return model;
}
