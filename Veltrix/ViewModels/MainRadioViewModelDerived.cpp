// The receiver pane's read-only values: lists for its choices and values derived for display.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include <QLocale>

#include "Veltrix/Controllers/IColourPaletteController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Models/IGlobalSettingsProvider.h"
#include "Veltrix/ViewModels/MainRadioViewModelShared.h"

using namespace main_radio_shared;

namespace {

// Computes the values the receiver pane shows but does not edit: choice lists, availability flags,
// limits and formatted texts. The methods are const and work their result out on each call from
// the controller, the services or the view model's other getters, so they keep no derived copy
// that could go stale. Where the controller or a service may be absent, the methods that test for
// it fall back to an empty list, false or zero. Measured numbers are mostly formatted through
// QLocale, so their decimal separator follows the user's locale.
constexpr uint32_t kIfGainReductionMin = 20;
constexpr uint32_t kIfGainReductionMax = 59;
constexpr double kMeasurementMinWidth = 620.0;
constexpr uint64_t kSMeterCorrectionFrom = 30'000'000;

}  // namespace

// --- derived values ---

QString MainRadioViewModel::Id() const {
    return id_;
}

QString MainRadioViewModel::Title() const {
    return title_;
}

// The texts come out in the order of kSteps, so reordering that table reorders the choices.
QStringList MainRadioViewModel::AvailableStepSizes() const {
    QStringList texts;
    for (const auto& step : kSteps) {
        texts << QString::fromLatin1(step.text);
    }
    return texts;
}

QStringList MainRadioViewModel::AvailableFilterSizes() const {
    return availableFilterSizes_;
}

QStringList MainRadioViewModel::WfmDeemphasisModes() const {
    return {QStringLiteral("Off"), QStringLiteral("50uS"), QStringLiteral("75uS")};
}

QStringList MainRadioViewModel::AvailableAudioAgcProfiles() const {
    return {QStringLiteral("Slow"), QStringLiteral("Medium"), QStringLiteral("Fast")};
}

QStringList MainRadioViewModel::AudioRoutingModes() const {
    return {QStringLiteral("Both"), QStringLiteral("Left"), QStringLiteral("Right")};
}

QStringList MainRadioViewModel::AvailableSampleRates() const {
    // Without zero-IF support only the first kLowIfRateCount entries are offered, so kSampleRates
    // must keep the low-IF rates at its front.
    const int count = SupportsZeroIfMode() ? kAllRateCount : kLowIfRateCount;
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        texts << QString::fromLatin1(kSampleRates[i].text);
    }
    return texts;
}

QVariantList MainRadioViewModel::AvailableFftSizes() const {
    QVariantList sizes;
    for (uint32_t size : kFftSizes) {
        sizes << QVariant::fromValue(size);
    }
    return sizes;
}

QStringList MainRadioViewModel::AvailableFftWindows() const {
    QStringList texts;
    for (const char* window : kFftWindows) {
        texts << QString::fromLatin1(window);
    }
    return texts;
}

QStringList MainRadioViewModel::AvailableWaterfallPalettes() const {
    // Without a palette service the list is empty.
    return services_.palettes ? Texts(services_.palettes->WaterfallPalettes().Names()) : QStringList();
}

QStringList MainRadioViewModel::AvailableSpectrumGradients() const {
    return services_.palettes ? Texts(services_.palettes->SpectrumGradients().Names()) : QStringList();
}

QVariantList MainRadioViewModel::AvailableDevices() const {
    QVariantList devices;
    if (!controller_) {
        return devices;
    }
    for (const auto& device : controller_->Devices()) {
        // Each device becomes a map, and these key strings are what a reader of the list must look
        // up.
        devices << QVariantMap{{QStringLiteral("DisplayName"), ToQt<QString>(device.DisplayName())},
                               {QStringLiteral("Id"), ToQt<QString>(device.Id())},
                               {QStringLiteral("Type"), ToQt<QString>(device.Type())}};
    }
    return devices;
}

bool MainRadioViewModel::PpmCalibrationPending() const {
    return ppmCalibrationPending_;
}

bool MainRadioViewModel::TuningStepAvailableAndEnabled() const {
    return TuningStepEnabled() && DeviceStarted();
}

bool MainRadioViewModel::DemodulatorIsSam() const {
    return Demodulator() == static_cast<int>(::Demodulator::SAM);
}

bool MainRadioViewModel::RdsAvailable() const {
    return Demodulator() == static_cast<int>(::Demodulator::WFM);
}

// False for WFM and NFM, and for every mode while the device is stopped.
bool MainRadioViewModel::AgcAvailable() const {
    const int demodulator = Demodulator();
    return DeviceStarted() && demodulator != static_cast<int>(::Demodulator::WFM) &&
           demodulator != static_cast<int>(::Demodulator::NFM);
}

bool MainRadioViewModel::AgcAvailableAndEnabled() const {
    return AgcEnabled() && AgcAvailable() && DeviceStarted();
}

float MainRadioViewModel::AgcThresholdMin() const {
    return 20.0f;
}

float MainRadioViewModel::AgcThresholdMax() const {
    return 120.0f;
}

bool MainRadioViewModel::SquelchEnabledAndStarted() const {
    return SquelchEnabled() && DeviceStarted();
}

bool MainRadioViewModel::NoiseReductionAvailable() const {
    return Demodulator() != static_cast<int>(::Demodulator::WFM);
}

QString MainRadioViewModel::AudioDeviceToolTip() const {
    const QStringList devices = AudioDevices();
    const int index = AudioDeviceIndex();
    // The index is checked at both ends because the list and the index are read separately; -1 or
    // an index past the end gives an empty tooltip.
    return index >= 0 && index < devices.size() ? devices[index] : QString();
}

QString MainRadioViewModel::PowerMeasurementText() const {
    return QLocale().toString(static_cast<double>(PowerMeasurementValue()), 'f', 1) + QStringLiteral(" dBm");
}

QString MainRadioViewModel::SNRText() const {
    const double snr = static_cast<double>(SNR());
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also
    // shows the placeholder. A value of 9.9 shows dashes, while 10.0 is printed.
    if (!(snr >= 10.0)) {
        return QStringLiteral("--.- dB");
    }
    return QLocale().toString(snr, 'f', 1) + QStringLiteral(" dB");
}

float MainRadioViewModel::SMeterValue() const {
    if (!controller_) {
        return 0.0f;
    }
    float value = controller_->SMeterValue();
    // With no settings service, or with the region set to None, the controller's reading is
    // returned unchanged.
    const bool region =
        services_.globalSettings && services_.globalSettings->IARURegion() != IARU::Region::None;
    // The limit is inclusive: a device tuned to exactly 30'000'000 already gets the extra 1.0.
    if (region && controller_->DeviceTunedFrequency() >= kSMeterCorrectionFrom) {
        value += 1.0f;
    }
    return value;
}

// Shares its index with MeasurementIsVisible: 0 shows both, 1 only the S meter, 2 only the
// measurement. Below a width of 620 both are hidden, whatever the index.
bool MainRadioViewModel::SMeterIsVisible() const {
    const uint index = MeasurementDisplayIndex();
    return (index == 0 || index == 1) && MainDisplayWidth() >= kMeasurementMinWidth;
}

bool MainRadioViewModel::MeasurementIsVisible() const {
    const uint index = MeasurementDisplayIndex();
    return (index == 0 || index == 2) && MainDisplayWidth() >= kMeasurementMinWidth;
}

int MainRadioViewModel::MeasureHorizontalAlignment() const {
    // The Qt enum value is returned as a plain int, as in OverlayCanvasFlowDirection, and both
    // follow the same DigitsSwapped flag.
    return DigitsSwapped() ? Qt::AlignRight : Qt::AlignLeft;
}

int MainRadioViewModel::OverlayCanvasFlowDirection() const {
    return DigitsSwapped() ? Qt::RightToLeft : Qt::LeftToRight;
}

bool MainRadioViewModel::IsMainReceiver() const {
    return IsDevicePath();
}

bool MainRadioViewModel::ShowDeviceControls() const {
    auto* device = DevicePath();
    // The null test comes first, so a receiver without a device path gets false and the device is
    // not touched.
    return device && !device->IsSecondaryDevice();
}

bool MainRadioViewModel::SupportsMultipleVrxAndStarted() const {
    return IsDevicePath() && SupportsMultipleVrx() && controller_->Started();
}

bool MainRadioViewModel::CanSetSampleRate() const {
    // Support for the setting is not enough: the controller must also hold exclusive control.
    // CanSetAntennaInput follows the same rule.
    return controller_ && controller_->CanSetSampleRate() && controller_->HaveExclusiveControl();
}

bool MainRadioViewModel::CanSetAntennaInput() const {
    return controller_ && controller_->CanSetAntennaInput() && controller_->HaveExclusiveControl();
}

uint MainRadioViewModel::IfGain() const {
    // Turns gain reduction into gain. The sum of the two limits is 79, so the range maps onto
    // itself reversed: a reduction of 20 gives a gain of 59, and 59 gives 20.
    return 79u - IfGr();
}

uint MainRadioViewModel::IfGainReductionMin() const {
    return kIfGainReductionMin;
}

uint MainRadioViewModel::IfGainReductionMax() const {
    return kIfGainReductionMax;
}

uint MainRadioViewModel::IfAgcAttackMin() const {
    return 0;
}

uint MainRadioViewModel::IfAgcAttackMax() const {
    return 1000;
}

uint MainRadioViewModel::IfAgcDecayMin() const {
    return 0;
}

uint MainRadioViewModel::IfAgcDecayMax() const {
    return 1000;
}

uint MainRadioViewModel::IfAgcDecayDelayMin() const {
    return 0;
}

uint MainRadioViewModel::IfAgcDecayDelayMax() const {
    return 1000;
}

uint MainRadioViewModel::IfAgcDecayThresholdMin() const {
    return 0;
}

uint MainRadioViewModel::IfAgcDecayThresholdMax() const {
    return 20;
}

QString MainRadioViewModel::GainText() const {
    const float gain = Gain();
    // A gain of exactly zero gives an empty text instead of "0.0".
    return gain == 0.0f ? QString() : QLocale().toString(static_cast<double>(gain), 'f', 1);
}

bool MainRadioViewModel::OverloadActive() const {
    if (!controller_) {
        return false;
    }
    // On the device path an overload counts only while the controller is started; elsewhere the
    // controller's flag is passed on as it is.
    return IsDevicePath() ? controller_->OverloadActive() && controller_->Started()
                          : controller_->OverloadActive();
}

bool MainRadioViewModel::CanSetDisplayFftRate() const {
    // Either condition is enough, so the rate can be set without exclusive control whenever the
    // FFT size can.
    return HaveExclusiveControl() || CanSetDisplayFftSize();
}

QString MainRadioViewModel::ZoomPercentage() const {
    // A zoom of 15 is the full 100%, so 6 gives 6 / 15 * 100 = "40.0%". The cast comes before the
    // division so that the fraction is kept.
    const float percent = static_cast<float>(ViewZoom()) / 15.0f * 100.0f;
    return QLocale().toString(static_cast<double>(percent), 'f', 1) + QStringLiteral("%");
}

bool MainRadioViewModel::SpectrumIsVisible() const {
    // Read together with WaterfallIsVisible: 1 shows both, 2 the spectrum alone, 3 the waterfall
    // alone, and other values neither.
    return spectrumVisibility_ == 1 || spectrumVisibility_ == 2;
}

bool MainRadioViewModel::WaterfallIsVisible() const {
    return spectrumVisibility_ == 1 || spectrumVisibility_ == 3;
}

bool MainRadioViewModel::ShowSidebarDeviceControls() const {
    return services_.globalSettings && services_.globalSettings->ShowSidebarDeviceControls();
}

QString MainRadioViewModel::NetworkBitrateFormatted() const {
    const quint64 rate = NetworkBitrate();
    // Integer division drops the fraction: 999 stays "999", while 1500 becomes "1".
    return QString::number(rate < 1000 ? rate : rate / 1000);
}

QString MainRadioViewModel::NetworkBitrateUnit() const {
    // The limit of 1000 must match the one in NetworkBitrateFormatted, or the number and its unit
    // would disagree.
    return NetworkBitrate() < 1000 ? QStringLiteral("Kbps") : QStringLiteral("Mbps");
}

QString MainRadioViewModel::NetworkRttFormatted() const {
    const uint rtt = NetworkRtt();
    // Zero is shown as "<1", so a round trip too short to register does not read as none at all.
    return rtt == 0 ? QStringLiteral("<1") : QString::number(rtt);
}
