// The receiver pane's choice tables, the demodulators' filter presets and the tuning steps.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include <QLocale>

#include <algorithm>

#include "Veltrix/ViewModels/MainRadioViewModelShared.h"

using namespace main_radio_shared;

namespace {

// Returns the position of the text among the preset's display names, or the number of names if it
// is absent. With the five names set up for AM, "11K" gives 2 and an unknown text gives 5, so the
// result must be range-checked before it is used as an index.
std::vector<FilterPreset>::size_type SlotOf(const FilterPreset& preset, const QString& text) {
    const auto& names = preset.FilterDisplayNames();
    const auto wanted = text.toStdString();
    return static_cast<std::vector<FilterPreset>::size_type>(std::find(names.begin(), names.end(), wanted) -
                                                             names.begin());
}

}  // namespace

// --- choice tables ---

int MainRadioViewModel::SampleRateToIndex(double rate) const {
    // When SupportsZeroIfMode() is false only the first six rows are searched, so 5,000,000 is not
    // found there and falls back to index 0, as any unlisted rate does.
    const int count = SupportsZeroIfMode() ? kAllRateCount : kLowIfRateCount;
    for (int i = 0; i < count; ++i) {
        if (kSampleRates[i].msps * 1'000'000.0 == rate) {
            return i;
        }
    }
    return 0;
}

double MainRadioViewModel::IndexToSampleRate(int index) const {
    const int count = SupportsZeroIfMode() ? kAllRateCount : kLowIfRateCount;
    // Clamping keeps the lookup inside the rows currently offered: index 9 with six rows gives row
    // 5, which is 2,000,000.
    return kSampleRates[std::clamp(index, 0, count - 1)].msps * 1'000'000.0;
}

// A size outside the table maps to index 0, the 1024 entry; 4096 maps to 2.
int MainRadioViewModel::FftSizeToIndex(uint32_t size) {
    const auto* it = std::find(std::begin(kFftSizes), std::end(kFftSizes), size);
    return it == std::end(kFftSizes) ? 0 : static_cast<int>(it - std::begin(kFftSizes));
}

int MainRadioViewModel::StepSizeToIndex(double step) {
    for (int i = 0; i < kStepCount; ++i) {
        if (kSteps[i].hz == step) {
            return i;
        }
    }
    return 0;
}

double MainRadioViewModel::IndexToStepSize(int index) {
    return kSteps[std::clamp(index, 0, kStepCount - 1)].hz;
}

// Only the numeric values 1 and 2 have an index of their own, and the rest fold to 0.
// AgcAudioIndexToProfile mirrors this by folding other indexes to Slow, and the routing pair below
// follows the same pattern with Both.
int MainRadioViewModel::AudioAgcProfileToIndex(AudioAgcProfileType profile) {
    const int value = static_cast<int>(profile);
    return value == 1 || value == 2 ? value : 0;
}

AudioAgcProfileType MainRadioViewModel::AgcAudioIndexToProfile(int index) {
    return index == 1 || index == 2 ? static_cast<AudioAgcProfileType>(index) : AudioAgcProfileType::Slow;
}

int MainRadioViewModel::AudioRoutingModeToIndex(AudioRoutingMode mode) {
    const int value = static_cast<int>(mode);
    return value == 1 || value == 2 ? value : 0;
}

AudioRoutingMode MainRadioViewModel::IndexToAudioRoutingMode(int index) {
    return index == 1 || index == 2 ? static_cast<AudioRoutingMode>(index) : AudioRoutingMode::Both;
}

int MainRadioViewModel::DeemphasisTimeConstantToIndex(WfmDeemphasisTimeConstant constant) {
    // The switch relies on the enum's numeric values being the time constant in microseconds: 50
    // gives index 1 and 75 gives index 2.
    switch (static_cast<int>(constant)) {
        case 50:
            return 1;
        case 75:
            return 2;
        default:
            return 0;
    }
}

WfmDeemphasisTimeConstant MainRadioViewModel::IndexToDeemphasisTimeConstant(int index) {
    switch (index) {
        case 1:
            return WfmDeemphasisTimeConstant::TimeConstant50us;
        case 2:
            return WfmDeemphasisTimeConstant::TimeConstant75us;
        default:
            return WfmDeemphasisTimeConstant::TimeConstantDisabled;
    }
}

int MainRadioViewModel::PowerMeasurementModeToIndex(::PowerMeasurementMode mode) {
    return mode == ::PowerMeasurementMode::Peak ? 1 : 0;
}

::PowerMeasurementMode MainRadioViewModel::PowerMeasurementModeIndexToEnum(int index) {
    return index == 1 ? ::PowerMeasurementMode::Peak : ::PowerMeasurementMode::RMS;
}

::Demodulator MainRadioViewModel::IndexToDemodulator(int index) {
    // The list position and the enum value differ by one here: index 1 becomes value 2 and index 6
    // becomes 7. Index 0 and anything out of range give AM.
    return index >= 1 && index <= 6 ? static_cast<::Demodulator>(index + 1) : ::Demodulator::AM;
}

// These steps must also exist in kSteps, because UpdateDemodulator looks up their index and an
// unlisted step would show as 1Hz. 1000 is index 6, 100000 is 20, 10 is 1 and 100 is 3.
double MainRadioViewModel::GetTuningStepForDemod(::Demodulator demodulator) {
    switch (demodulator) {
        case ::Demodulator::AM:
        case ::Demodulator::NFM:
        case ::Demodulator::SAM:
            return 1000;
        case ::Demodulator::WFM:
            return 100000;
        case ::Demodulator::CW:
            return 10;
        default:
            return 100;
    }
}

// Gives "[ 750Hz ]" for 750 and, where the locale uses a decimal point, "[ 7.50K ]" for 7500. The
// text doubles as the name by which SlotOf finds the custom entry, so stored and selected texts
// must both come from here.
QString MainRadioViewModel::CustomFilterBandwidthToString(uint32_t width) {
    if (width < 1000) {
        return QStringLiteral("[ %1Hz ]").arg(width);
    }
    return QStringLiteral("[ ") + QLocale().toString(width / 1000.0, 'f', 2) + QStringLiteral("K ]");
}

QString MainRadioViewModel::AntennaIndexToString(uint32_t index) const {
    const QStringList antennas = AvailableAntennas();
    return index < static_cast<uint32_t>(antennas.size()) ? antennas[static_cast<qsizetype>(index)]
                                                          : QString();
}

// Index 0 is also the answer for a null or unknown name, so callers cannot tell those from the
// first antenna.
uint32_t MainRadioViewModel::AntennaStringToIndex(const QString& name) const {
    if (name.isNull()) {
        return 0;
    }
    const auto index = AvailableAntennas().indexOf(name);
    return index < 0 ? 0 : static_cast<uint32_t>(index);
}

int MainRadioViewModel::WaterfallPaletteKeyToIndex(const QString& key) const {
    const auto index = AvailableWaterfallPalettes().indexOf(key);
    // The null check matters because indexOf compares with ==, which would let a null key match an
    // empty entry.
    return key.isNull() || index < 0 ? 0 : static_cast<int>(index);
}

int MainRadioViewModel::SpectrumGradientKeyToIndex(const QString& key) const {
    const auto index = AvailableSpectrumGradients().indexOf(key);
    return key.isNull() || index < 0 ? 0 : static_cast<int>(index);
}

// --- filter presets and tuning steps ---

void MainRadioViewModel::InitControlPanel() {
    demodulatorIndex_ = 0;
    // Must come before the AM lookup: at() throws if the preset has not been added.
    InitControlPanelFilters();
    const FilterPreset& am = filterPresets_.at(::Demodulator::AM);
    availableFilterSizes_ = Texts(am.FilterDisplayNames());
    filterSizeItem_ = ToQt<QString>(am.DefaultFilterItem());
    stepSizeValue_ = 1000;
    stepSizeIndex_ = StepSizeToIndex(stepSizeValue_);
    audioAgcProfileIndex_ = 0;
}

// Requires a controller, which is dereferenced unchecked. The custom widths are loaded before the
// demodulator is applied, so the filter list that UpdateDemodulator publishes already carries
// their labels.
void MainRadioViewModel::ShowStoredReceiverState() {
    auto& c = *controller_;
    // The demodulator's presets pick their own width and step: the stored ones go back after.
    const uint32_t width = c.FilterBandwidth();
    UpdateCustomFilterBandwidths(c.CustomFilterBandwidths());
    const int index = DemodulatorToIndex(c.Demodulator());
    if (index >= 0) {
        UpdateDemodulator(index);
    }
    if (width != 0) {
        UpdateFilterPresets(width);
    }
    // The fields are set directly, not through their setters, so the controller's own values are
    // shown without being written back.
    audioAgcProfileIndex_ = AudioAgcProfileToIndex(c.AudioAgcProfile());
    wfmDeemphasisIndex_ = DeemphasisTimeConstantToIndex(c.WfmDeemphasisMode());
    RaisePropertyNames("AudioAgcProfileIndex WfmDeemphasisIndex");
}

void MainRadioViewModel::InitControlPanelFilters() {
    // Adds "Custom" as a fifth name beside four widths. Slot 4 therefore has no fixed width, and
    // the code that rewrites names[4] depends on it being there.
    auto add = [this](::Demodulator demodulator, std::vector<std::string> names, std::vector<uint32_t> widths,
                      const std::string& selected, const std::string& preferred) {
        names.emplace_back("Custom");
        filterPresets_.emplace(demodulator,
                               FilterPreset(std::move(names), std::move(widths), 0, selected, preferred));
    };
    add(::Demodulator::AM, {"6K", "8K", "11K", "20K"}, {6000, 8000, 11000, 20000}, "6K", "6K");
    add(::Demodulator::USB, {"1.8K", "2.2K", "2.8K", "3K"}, {1800, 2200, 2800, 3000}, "1.8K", "1.8K");
    add(::Demodulator::LSB, {"1.8K", "2.2K", "2.8K", "3K"}, {1800, 2200, 2800, 3000}, "1.8K", "1.8K");
    add(::Demodulator::NFM, {"10K", "12K", "15K", "20K"}, {10000, 12000, 15000, 20000}, "10K", "10K");
    add(::Demodulator::WFM, {"60K", "80K", "120K", "192K"}, {60000, 80000, 120000, 192000}, "192K", "60K");
    add(::Demodulator::CW, {"150Hz", "250Hz", "500Hz", "750Hz"}, {150, 250, 500, 750}, "150Hz", "150Hz");
    add(::Demodulator::SAM, {"6K", "8K", "11K", "20K"}, {6000, 8000, 11000, 20000}, "6K", "6K");
}

// Returns a pointer into filterPresets_, so changes made through it stay with the demodulator;
// null means it has no presets.
FilterPreset* MainRadioViewModel::PresetOf(::Demodulator demodulator) {
    const auto it = filterPresets_.find(demodulator);
    return it == filterPresets_.end() ? nullptr : &it->second;
}

void MainRadioViewModel::UpdateTuningStep(int index) {
    if (!controller_) {
        return;
    }
    // Clamped before use as a row number: 40 becomes 21, the 200kHz row, and 21 is also what gets
    // stored.
    index = std::clamp(index, 0, kStepCount - 1);
    controller_->SetTuningStep(kSteps[index].hz);
    stepSizeIndex_ = index;
    RaisePropertyChanged("StepSizeIndex");
}

// Applies the demodulator, its tuning step, and then its filter list and selected filter. The
// controller's demodulator has to change first, because UpdateFilterSizeItem finds the preset
// through controller_->Demodulator() and would otherwise alter the previous one's.
void MainRadioViewModel::UpdateDemodulator(int index) {
    if (!controller_) {
        return;
    }
    const ::Demodulator demodulator = IndexToDemodulator(index);
    const double step = GetTuningStepForDemod(demodulator);
    if (controller_->Demodulator() != demodulator) {
        controller_->SetDemodulator(demodulator);
    }
    controller_->SetTuningStep(step);
    const int stepIndex = StepSizeToIndex(step);
    // The controller already has the step; this call brings the pane's index into line and
    // announces it.
    if (stepIndex != stepSizeIndex_) {
        UpdateTuningStep(stepIndex);
    }
    demodulatorIndex_ = index;
    RaisePropertyNames("DemodulatorIndex AgcAvailable AgcAvailableAndEnabled");
    FilterPreset* preset = PresetOf(demodulator);
    if (!preset) {
        return;
    }
    availableFilterSizes_ = Texts(preset->FilterDisplayNames());
    RaisePropertyChanged("AvailableFilterSizes");
    UpdateFilterSizeItem(ToQt<QString>(preset->SelectedFilterItem()));
}

void MainRadioViewModel::UpdateFilterSizeItem(const QString& text) {
    // "Custom" is the label of slot 4 before a width has been given to it, so there is nothing to
    // apply.
    if (!controller_ || text == QStringLiteral("Custom")) {
        return;
    }
    FilterPreset* preset = PresetOf(controller_->Demodulator());
    if (!preset) {
        // Raw IQ has no presets; they stay as they are.
        return;
    }
    const auto slot = SlotOf(*preset, text);
    filterSizeItem_ = text;
    RaisePropertyChanged("FilterSizeItem");
    preset->SetSelectedFilterItem(text.toStdString());
    // Slots 0 to 3 have fixed widths: "8K" under AM is slot 1 and sets 8000. The custom slot goes
    // on to the preset's user-defined width.
    if (slot < 4 && slot < preset->FilterBandwidth().size()) {
        SetFilterBandwidth(preset->FilterBandwidth()[slot]);
        return;
    }
    SetFilterBandwidth(preset->FilterBandwidthUserDefined());
    // Records the width read back from the controller, not the preset's number, as the custom
    // width of the current demodulator.
    UpdateRadioFilterBandwidth(controller_->FilterBandwidth());
}

// Selects the entry for a width, or makes it the custom one. Under AM, 8000 matches slot 1 and
// selects "8K", while 7500 matches none, so slot 4 is relabelled "[ 7.50K ]" and the width is
// saved in the controller's custom map.
void MainRadioViewModel::UpdateFilterPresets(uint32_t width) {
    if (!controller_) {
        return;
    }
    FilterPreset* preset = PresetOf(controller_->Demodulator());
    if (!preset) {
        return;
    }
    const auto& widths = preset->FilterBandwidth();
    const auto it = std::find(widths.begin(), widths.end(), width);
    if (it != widths.end()) {
        const auto slot = static_cast<size_t>(it - widths.begin());
        filterSizeItem_ = QString::fromStdString(preset->FilterDisplayNames()[slot]);
        preset->SetSelectedFilterItem(filterSizeItem_.toStdString());
        RaisePropertyChanged("FilterSizeItem");
        SetFilterBandwidth(width);
        return;
    }
    const QString text = CustomFilterBandwidthToString(width);
    filterSizeItem_ = text;
    preset->SetFilterBandwidthUserDefined(width);
    auto names = preset->FilterDisplayNames();
    names[4] = text.toStdString();
    preset->SetFilterDisplayNames(names);
    preset->SetSelectedFilterItem(text.toStdString());
    // The controller's demodulator can differ from the one the pane shows; the visible list is
    // replaced only when they agree, so it does not take on another demodulator's names.
    if (DemodulatorToIndex(controller_->Demodulator()) == demodulatorIndex_) {
        availableFilterSizes_ = Texts(names);
    }
    RaisePropertyNames("AvailableFilterSizes FilterSizeItem");
    UpdateRadioFilterBandwidth(width);
    SetFilterBandwidth(width);
}

// With no map the presets keep their labels and only the visible list is refreshed. That list
// follows the pane's own demodulatorIndex_, not the controller's demodulator.
void MainRadioViewModel::UpdateCustomFilterBandwidths(const CustomFilterBandwidths& map) {
    if (map) {
        for (const auto& [demodulator, width] : map->Entries()) {
            // Raw IQ has a width but no presets to show it in.
            if (PresetOf(demodulator)) {
                UpdateCustomFilterBandwidth(demodulator, width);
            }
        }
    }
    if (FilterPreset* current = PresetOf(IndexToDemodulator(demodulatorIndex_))) {
        availableFilterSizes_ = Texts(current->FilterDisplayNames());
    }
    RaisePropertyChanged("AvailableFilterSizes");
}

void MainRadioViewModel::UpdateCustomFilterBandwidth(::Demodulator demodulator, uint32_t width) {
    FilterPreset* preset = PresetOf(demodulator);
    if (!preset) {
        return;
    }
    // Stored before the label is compared, because different widths can share a label: 7501 and
    // 7504 both show as 7.50K.
    preset->SetFilterBandwidthUserDefined(width);
    const std::string text = CustomFilterBandwidthToString(width).toStdString();
    auto names = preset->FilterDisplayNames();
    if (names[4] != text) {
        names[4] = text;
        preset->SetFilterDisplayNames(names);
    }
}

void MainRadioViewModel::UpdateRadioFilterBandwidth(uint32_t width) {
    if (!controller_) {
        return;
    }
    // Works on a copy of the controller's map, or an empty one if there is none, sets the current
    // demodulator's entry and hands the whole map back, so the other demodulators' widths are
    // kept.
    auto map = controller_->CustomFilterBandwidths().value_or(CustomFilterBandwidthMap{});
    map.Set(controller_->Demodulator(), width);
    controller_->SetCustomFilterBandwidths(map);
}
