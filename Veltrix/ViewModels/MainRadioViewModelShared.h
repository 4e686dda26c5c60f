/*
 * Holds the tables that give list indexes their meaning and the helpers that move values between
 * the controller's types and Qt's. A list index is a row position, so the order of the rows is
 * part of the contract with the index conversions that search these tables. ToQt and FromQt choose
 * their conversion at compile time from the source and target types, and Same decides whether a
 * property setter has anything to do. A missing optional text becomes a null QString and returns
 * as a missing one.
 */
#pragma once

// What the pane's sibling sources share: the choice tables behind its lists and the conversions
// between the controller's native values and the toolkit's. Private to the pane's sources.

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include <QString>
#include <QStringList>

#include "Veltrix/ViewModels/IApplicationShell.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"

namespace main_radio_shared {

// One application per process; the shared Quit command has no pane to ask.
inline std::atomic<IApplicationShell*> applicationShell{nullptr};

struct SampleRateRow {
    // Millions of samples per second; the lookups multiply by 1,000,000, so 0.0625 becomes 62500
    // and compares exactly.
    double msps;
    const char* text;
};
inline constexpr SampleRateRow kSampleRates[] = {
    {0.0625, "62.5 kSPS"}, {0.125, "125 kSPS"}, {0.25, "250 kSPS"}, {0.5, "500 kSPS"},
    {1, "1 MSPS"},         {2, "2 MSPS"},       {5, "5 MSPS"},      {6, "6 MSPS"},
    {7, "7 MSPS"},         {8, "8 MSPS"},       {9, "9 MSPS"},      {10, "10 MSPS"},
};
// Written by hand, so it must follow the number of rows in kSampleRates.
inline constexpr int kAllRateCount = 12;
// Covers the leading rows up to 2 MSPS, so a row inserted among them needs this count raised as
// well.
inline constexpr int kLowIfRateCount = 6;

inline constexpr uint32_t kFftSizes[] = {1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144};
inline constexpr const char* kFftWindows[] = {"Sin3", "Sin5", "Nuttall", "FlatTop", "Blackman"};

struct StepRow {
    const char* text;
    double hz;
};
// The 8.33 kHz row holds 25000/3, not 8330. StepSizeToIndex compares exactly, so a step meant to
// match it has to be that same double.
inline constexpr StepRow kSteps[] = {
    {"1Hz", 1},
    {"10Hz", 10},
    {"50Hz", 50},
    {"100Hz", 100},
    {"250Hz", 250},
    {"500Hz", 500},
    {"1kHz", 1000},
    {"2.5kHz", 2500},
    {"3.125kHz", 3125},
    {"5kHz", 5000},
    {"6.25kHz", 6250},
    {"7.5kHz", 7500},
    {"8.33kHz", 25000.0 / 3.0},
    {"9kHz", 9000},
    {"10kHz", 10000},
    {"12.5kHz", 12500},
    {"15kHz", 15000},
    {"20kHz", 20000},
    {"25kHz", 25000},
    {"50kHz", 50000},
    {"100kHz", 100000},
    {"200kHz", 200000},
};
inline constexpr int kStepCount = static_cast<int>(std::size(kSteps));

inline QStringList Texts(const std::vector<std::string>& list) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& item : list) {
        texts << QString::fromStdString(item);
    }
    return texts;
}

template <typename Q, typename N>
Q ToQt(const N& value) {
    if constexpr (std::is_same_v<Q, QString>) {
        if constexpr (std::is_same_v<N, std::string>) {
            return QString::fromStdString(value);
        } else {
            // Other text sources are pointer-like or optional: an empty one gives a null QString,
            // which stays distinct from an empty text.
            return value ? QString::fromStdString(*value) : QString();
        }
    } else if constexpr (std::is_same_v<Q, QStringList>) {
        return Texts(value);
    } else {
        return static_cast<Q>(value);
    }
}

template <typename N, typename Q>
N FromQt(const Q& value) {
    if constexpr (std::is_same_v<N, std::string>) {
        return value.toStdString();
    } else if constexpr (std::is_same_v<N, settings_json::Text>) {
        return value.isNull() ? settings_json::Text{} : settings_json::Text{value.toStdString()};
    } else {
        return static_cast<N>(value);
    }
}

// Texts compare ordinally, a null text equal only to null.
inline bool Same(const QString& a, const QString& b) {
    // Qt's == treats a null and an empty QString as equal, so the null states are compared
    // separately. Overload resolution prefers this function to the template below for QString
    // arguments.
    return a.isNull() == b.isNull() && a == b;
}
template <typename T>
bool Same(const T& a, const T& b) {
    return a == b;
}

}  // namespace main_radio_shared
