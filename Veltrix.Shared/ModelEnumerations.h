#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Enumerations of the desktop models. Each is stored as its number, and any number of the
// width may be held, also one that names no member.

// The engine's demodulator numbers.
enum class Demodulator : int32_t { AM = 1, USB = 2, LSB = 3, NFM = 4, WFM = 5, CW = 6, SAM = 7, RAW = 8 };

enum class AudioAgcProfileType : int32_t { Slow = 0, Medium = 1, Fast = 2 };

// The number is the time constant in microseconds.
enum class WfmDeemphasisTimeConstant : int32_t {
    TimeConstantDisabled = 0,
    TimeConstant50us = 50,
    TimeConstant75us = 75
};

enum class AudioRoutingMode : int32_t { Both = 0, Left = 1, Right = 2 };

enum class FftWindowType : int32_t { Sin3 = 0, Sin5 = 1, Nuttall = 2, FlatTop = 3, Blackman = 4 };

enum class PowerMeasurementMode : int32_t { Disabled = 0, RMS = 1, Peak = 2 };

// The built-in waterfall palettes.
enum class WaterfallPaletteType : int32_t {
    Radidavu = 0,
    Ambrel = 1,
    RiroRud = 2,
    Winrad = 3,
    Rgb = 4,
    BlackWhite = 5,
    Ridozoziv = 6,
};

// The values MeasurementDisplayIndex takes.
enum class MeasurementDisplay : int32_t { Both = 0, SMeterOnly = 1, MeasurementOnly = 2, None = 3 };

// The member name of a demodulator ("USB"), or nothing for a number that names no member.
std::optional<std::string_view> DemodulatorName(Demodulator demodulator);
// A demodulator by member name: exact case first, then any case, then a decimal number.
std::optional<Demodulator> ParseDemodulator(std::string_view text);
