/*
 * Describes one band by its frequencies, demodulator and region. The property list at the end
 * declares the members, and the constructor fills them in one go.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Veltrix.Shared/IARU.h"
#include "Veltrix.Shared/ModelEnumerations.h"
#include "Veltrix.Shared/SettingsJson.h"

// One row of the band selector; the band list is built in code and never stored.
class Band {
public:
    // HamLower is also the group of a default-made band.
    enum class Groups : int32_t { HamLower = 0, HamUpper = 1, Broadcast = 2, Other = 3 };

    Band() = default;
    // The initialisers follow the property list, which sets the order of the members, and not the
    // parameters: inUse is the last parameter, but its member comes before the demodulator.
    Band(Groups group, std::string name, uint64_t startFrequencyHz, double sampleRateHz, double bandwidthHz,
         uint64_t hdrCenterFrequency, ::Demodulator demodulator, IARU::Region region, bool inUse)
        : Group_(group),
          Name_(std::move(name)),
          StartFrequencyHz_(startFrequencyHz),
          SampleRateHz_(sampleRateHz),
          BandwidthHz_(bandwidthHz),
          HdrCenterFrequency_(hdrCenterFrequency),
          InUse_(inUse),
          Demodulator_(demodulator),
          IARURegion_(region) {}

// The leading :: names the global type, since the property of the same name would hide it inside
// the class.
#define BAND_PROPERTIES(X)                                       \
    X(Groups, Group, Groups::HamLower)                           \
    X(settings_json::Text, Name, std::nullopt)                   \
    X(uint64_t, StartFrequencyHz, 0)                             \
    X(double, SampleRateHz, 0.0)                                 \
    X(double, BandwidthHz, 0.0)                                  \
    X(uint64_t, HdrCenterFrequency, 0)                           \
    X(bool, InUse, false)                                        \
    X(::Demodulator, Demodulator, static_cast<::Demodulator>(0)) \
    X(IARU::Region, IARURegion, IARU::Region::None)
    BAND_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
};
