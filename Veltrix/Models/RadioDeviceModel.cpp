#include "Veltrix/Models/RadioDeviceModel.h"

void RadioDeviceModel::InitDefaults() {
    RADIO_DEVICE_MODEL_STORED_PROPERTIES(VELTRIX_PROPERTY_RESET)
    RADIO_DEVICE_MODEL_RUNTIME_PROPERTIES(VELTRIX_PROPERTY_RESET)
    // The selection filter starts centred on the tuned frequency, as wide as the filter, and the
    // displayed band as wide as the front end's.
    SelectionFilterLower_ = -static_cast<int32_t>(FilterBandwidth_ / 2);
    SelectionFilterUpper_ = static_cast<int32_t>(FilterBandwidth_ / 2);
    VirtualSampleRate_ = DeviceSampleRate_;
}

std::string RadioDeviceModel::ToJson(const RadioDeviceModel& model) {
    settings_json::Writer w;
    w.BeginObject();
    RADIO_DEVICE_MODEL_STORED_PROPERTIES(VELTRIX_PROPERTY_WRITE)
    w.EndObject();
    return w.Take();
}

std::optional<RadioDeviceModel> RadioDeviceModel::FromJson(std::string_view text) {
    const auto json = settings_json::ParseStrict(text);
    if (json.is_null()) {
        return std::nullopt;
    }
    RadioDeviceModel model;
    for (const auto& [key, value] : settings_json::RequireObject(json, "application_state").items()) {
        RADIO_DEVICE_MODEL_STORED_PROPERTIES(VELTRIX_PROPERTY_READ)
    }
    return model;
}
