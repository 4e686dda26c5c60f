// Tuning with re-centring of the front end, the demodulation filter, band framing, display
// geometry and the notches of the main receiver.

#include <algorithm>
#include <cmath>
#include <limits>

#include <QtCore/QString>

#include "Veltrix.Shared/SaturatingCast.h"
#include "Veltrix/Controllers/RadioDeviceController.h"

namespace {

// The re-centring margin is a single-precision constant; widened it is 0.800000011920929, which
// decides the last hertz of the floors below.
constexpr double kRecentreFactor = static_cast<double>(0.8f);

// Values above the int64_t maximum stop at that maximum instead of wrapping negative, so the
// subtractions of edges and offsets below start from a non-negative number.
int64_t AsSigned(uint64_t value) {
    return static_cast<int64_t>(std::min<uint64_t>(value, std::numeric_limits<int64_t>::max()));
}

// A computed frequency below zero becomes 0; a plain cast would turn -1 into a huge unsigned
// value.
uint64_t AsFrequency(int64_t value) {
    return value < 0 ? 0 : static_cast<uint64_t>(value);
}

}  // namespace

// Sets the device centre and makes the virtual centre equal to it. The result is false only when a
// running device refused the request and reported a different, non-zero centre; that centre is
// then the one stored. While stopped, the request is stored as given.
bool RadioDeviceController::UpdateCenterFrequency(uint64_t frequency) {
    bool taken = true;
    if (Started_) {
        if (!_backend.SetDeviceCenterFrequency(_deviceHandle, frequency)) {
            // A device that kept another centre (a remote server refusing it) says which: the
            // axis and the read-out stay on the centre the samples come from. None reported (0)
            // leaves nothing to correct.
            const uint64_t kept = _backend.GetDeviceCenterFrequency(_deviceHandle);
            if (kept != 0 && kept != frequency) {
                frequency = kept;
                taken = false;
            }
        }
        // These come after the kept centre has replaced a refused request, so both are given the
        // centre that will be stored.
        ClampLnaState(frequency);
        ClampAntenna(frequency);
    }
    _device.SetDeviceCenterFrequency(frequency);
    _device.SetVirtualCenterFrequency(frequency);
    Notify("DeviceCenterFrequency");
    Notify("VirtualCenterFrequency");
    return taken;
}

// Tries the cheapest way first: a frequency inside the visible window only retunes the receiver.
// Otherwise the front end is moved, or, where that is not allowed, the frequency must fit the band
// already received. Without an open device and receiver the value goes on with no range check.
void RadioDeviceController::SetTunedFrequency(uint64_t frequency) {
    if (!Opened_ || _receiverHandle == 0) {
        UpdateTunedFrequency(frequency);
        return;
    }
    // HDR mode and the display prescale both pin the centre, and so does lacking exclusive
    // control.
    const bool framingOrHdr = _device.HdrModeActive() || _displayPrescaleEnabled;
    const bool mayRecentre = HaveExclusiveControl_ && !framingOrHdr;

    // Half of what the zoomed view shows: a virtual rate of 2,000,000 at view scale 4 gives
    // 250,000, while halfRate stays 1,000,000.
    const double halfSpan = _device.VirtualSampleRate() * 0.5 / static_cast<double>(_device.ViewScale());
    const double halfRate = _device.VirtualSampleRate() * 0.5;
    const int64_t centre = AsSigned(_device.VirtualCenterFrequency()) + _device.ViewOffset();
    int64_t lo = TruncateSaturating<int64_t>(static_cast<double>(centre) - halfSpan);
    int64_t hi = TruncateSaturating<int64_t>(static_cast<double>(centre) + halfSpan);
    // The filter stays inside the window: its edges below and above the tuned frequency.
    int64_t below = 0;
    int64_t above = 0;
    const auto bw = static_cast<int64_t>(_device.FilterBandwidth());
    // The mode comes from the engine, not the model. A sideband filter lies on one side of the
    // tuned frequency, so USB with 2,700 Hz shortens only the upper end of the window. Modes not
    // listed reserve no room.
    switch (_backend.GetReceiverDemodulator(_deviceHandle, _receiverHandle)) {
        case Backend::Demodulator::AM:
        case Backend::Demodulator::NFM:
        case Backend::Demodulator::WFM:
        case Backend::Demodulator::CW:
        case Backend::Demodulator::SAM:
            below = bw / 2;
            above = bw / 2;
            break;
        case Backend::Demodulator::USB:
            above = bw;
            break;
        case Backend::Demodulator::LSB:
            below = bw;
            break;
        default:
            break;
    }
    // With the centre at 100,000,000, a half span of 250,000 and a 10,000 Hz AM filter, the window
    // runs from 99,755,000 to 100,245,000.
    lo += below;
    hi -= above;

    int64_t f = AsSigned(frequency);
    // Both edges count as inside. A filter wider than the window makes lo exceed hi, so this test
    // then fails for every frequency.
    if (lo <= f && f <= hi) {
        UpdateTunedFrequency(frequency);
        return;
    }

    // Unlike `centre`, this leaves out the view offset: it is the middle of the whole band, not of
    // the zoomed window.
    const int64_t vc = AsSigned(_device.VirtualCenterFrequency());
    // The front end's whole band around `bandCentre` can be tuned: the view follows a frequency
    // outside the zoomed window. Beyond the band nothing changes, and the user is told why
    // (`kept`: the device refused to move its centre for it).
    const auto tuneWithinBand = [&](int64_t bandCentre, bool kept) {
        // The limits use halfRate rather than halfSpan, so zooming in does not shrink what can be
        // tuned.
        const int64_t bandLo =
            TruncateSaturating<int64_t>(static_cast<double>(bandCentre) - halfRate) + below;
        const int64_t bandHi =
            TruncateSaturating<int64_t>(static_cast<double>(bandCentre) + halfRate) - above;
        if (bandLo <= f && f <= bandHi) {
            UpdateTunedFrequency(frequency);
            return;
        }
        if (onTuningRefused_.HasSubscribers() && !readingDeviceBack_) {
            const auto mhz = [](int64_t hz) {
                // Six decimals of a megahertz resolve one hertz: 100245000 reads 100.245000.
                return QString::number(static_cast<double>(hz) / 1e6, 'f', 6);
            };
            const QString stays = mhz(AsSigned(_device.DeviceTunedFrequency()));
            const QString text =
                kept ? QStringLiteral(
                           "%1 MHz was not tuned: the device kept its centre at %2 MHz, and its "
                           "band is %3 to %4 MHz. The frequency stays %5 MHz.")
                           .arg(mhz(f), mhz(bandCentre), mhz(bandLo), mhz(bandHi), stays)
                     : QStringLiteral(
                           "%1 MHz lies outside the band this device receives "
                           "(%2 to %3 MHz). The frequency stays %4 MHz.")
                           .arg(mhz(f), mhz(bandLo), mhz(bandHi), stays);
            onTuningRefused_.Raise(text.toStdString());
        }
        // The stored frequency did not change here; the notice lets a listener that already shows
        // the requested value read the old one again.
        Notify("DeviceTunedFrequency");
    };
    if (!mayRecentre) {
        tuneWithinBand(vc, false);
        return;
    }

    // Keep the receiver's place in the window: the centre moves by as much as the receiver.
    int64_t previous = AsSigned(_device.DeviceTunedFrequency());
    // A receiver that was outside the window has no place worth keeping. With previous equal to vc
    // the difference below is zero and the new centre is the requested frequency itself.
    if (previous < lo || previous > hi) {
        previous = vc;
    }
    // With vc 100,000,000, the receiver at 100,100,000 and a request for 101,000,000, the centre
    // becomes 100,900,000 and the receiver stays 100 kHz above it.
    int64_t newCentre = f + (vc - previous);
    if (!framingOrHdr && halfSpan >= static_cast<double>(newCentre)) {
        newCentre = TruncateSaturating<int64_t>(halfSpan * kRecentreFactor);
    }
    // Low requests would push much of the band below zero hertz. At a rate of 2,000,000 the centre
    // goes no lower than 800,000, so a request for 300,000 is received 500 kHz below the centre.
    if (!framingOrHdr && halfRate * kRecentreFactor > static_cast<double>(newCentre)) {
        newCentre = TruncateSaturating<int64_t>(halfRate * kRecentreFactor);
    }
    bool capped = false;
    if (newCentre > AsSigned(DeviceMaxCenterFrequency_)) {
        newCentre = AsSigned(DeviceMaxCenterFrequency_);
        capped = true;
    }

    // On a refusal the model already holds the centre the device kept, so the band is worked out
    // again around that one before the frequency is accepted or turned down.
    if (!UpdateCenterFrequency(AsFrequency(newCentre))) {
        tuneWithinBand(AsSigned(_device.VirtualCenterFrequency()), true);
        return;
    }
    if (capped && f > hi) {
        f = hi;
    }
    UpdateTunedFrequency(AsFrequency(f));
}

// Moves the centre and the receiver together to one frequency, held between half the sample rate
// and the device's highest centre. At a rate of 2,000,000 a request for 400,000 becomes 1,000,000.
void RadioDeviceController::UpdateOverrideCenterFrequency(uint64_t frequency) {
    if (!Opened_ || !HaveExclusiveControl_ || _device.HdrModeActive() || _displayPrescaleEnabled) {
        return;
    }
    const auto lowest = TruncateSaturating<uint64_t>(_device.DeviceSampleRate() * 0.5);
    const uint64_t highest = DeviceMaxCenterFrequency_;
    // A front end whose top is below half its sample rate has no centre to offer.
    if (highest < lowest) {
        return;
    }
    // The early return above is also what makes this call valid: std::clamp is undefined when its
    // upper bound is below the lower one.
    const uint64_t centre = std::clamp(frequency, lowest, highest);
    if (centre != _device.DeviceCenterFrequency()) {
        UpdateCenterFrequency(centre);
    }
    UpdateTunedFrequency(centre);
    Notify("DeviceCenterFrequency");
    Notify("VirtualCenterFrequency");
    Notify("DeviceTunedFrequency");
    // Applies the stored centre once more, so the virtual centre and the clamps are renewed even
    // when the branch above was skipped.
    UpdateCenterFrequency(_device.DeviceCenterFrequency());
}

// Frames a part of the device band. The engine may grant another width than requested, so the
// virtual rate and the result take its answer.
double RadioDeviceController::SetDisplayPrescale(int64_t displayOffset, double requestedBandwidth) {
    double bandwidth = 0.0;
    if (Started_) {
        // From here on SetTunedFrequency no longer moves the front end.
        _displayPrescaleEnabled = true;
        bandwidth = _backend.SetReceiverMainDisplayPrescaleEnable(_deviceHandle, _receiverHandle,
                                                                  displayOffset, requestedBandwidth);
    }
    _device.SetVirtualSampleRate(bandwidth);
    // The offset counts from the device centre to the frame's lower edge: -100,000 at a centre of
    // 100,000,000 with a width of 200,000 puts the virtual centre at 100,000,000 again.
    const int64_t lowerEdge = displayOffset + AsSigned(_device.DeviceCenterFrequency());
    _device.SetVirtualCenterFrequency(
        TruncateSaturating<uint64_t>(static_cast<double>(lowerEdge) + bandwidth * 0.5));
    Notify("VirtualSampleRate");
    Notify("VirtualCenterFrequency");
    Notify("DisplayBandFrameEnabled");
    Notify("DisplayBandFrameStart");
    Notify("DisplayBandFrameEnd");
    return bandwidth;
}

void RadioDeviceController::SetDisplayPrescaleDisable() {
    if (!Started_) {
        return;
    }
    _displayPrescaleEnabled = false;
    _backend.SetReceiverMainDisplayPrescaleDisable(_deviceHandle, _receiverHandle);
    // The virtual band becomes the whole device band again, undoing what SetDisplayPrescale
    // stored.
    SetVirtualSampleRate(_device.DeviceSampleRate());
    SetVirtualCenterFrequency(_device.DeviceCenterFrequency());
}

// The engine call takes offset and zoom together, so the stored view offset goes along with the
// new zoom.
void RadioDeviceController::SetMainDisplayViewZoom(uint32_t zoom) {
    if (Started_) {
        _backend.SetReceiverMainDisplayCenterOffset(_deviceHandle, _receiverHandle, _device.ViewOffset(),
                                                    zoom);
    }
}

void RadioDeviceController::SetMainDisplayViewOffset(int64_t offset) {
    if (Started_) {
        _backend.SetReceiverMainDisplayOffset(_deviceHandle, _receiverHandle, offset);
    }
}

void RadioDeviceController::SetAudioFftEnabled(bool enable) {
    if (Started_) {
        _backend.SetReceiverAudioFftEnable(_deviceHandle, _receiverHandle, enable);
    }
}

void RadioDeviceController::SetAuxFftEnabled(bool enable) {
    if (Started_) {
        _backend.SetReceiverAuxDisplayFftEnable(_deviceHandle, _receiverHandle, enable);
    }
}

void RadioDeviceController::SetMpxFftEnabled(bool enable) {
    if (Started_) {
        _backend.SetReceiverMpxFftEnable(_deviceHandle, _receiverHandle, enable);
    }
}

// Runs the three extra FFTs only for the selected source and resets the RDS decoder when this one
// becomes selected.
void RadioDeviceController::DisplayRouter_SelectedSourceChanged() {
    Notify("IsActiveAudioDisplaySource");
    Notify("RdsDecoderEnable");
    Notify("FillSpectrum");
    Notify("FrequencyTicks");
    const bool selected = IsSelectedSource();
    if (Started_) {
        SetAuxFftEnabled(selected);
        SetAudioFftEnabled(selected);
        SetMpxFftEnabled(selected);
        if (selected) {
            _backend.ResetReceiverRdsDecoder(_deviceHandle, _receiverHandle);
        }
    }
}

// Does no range check of its own; SetTunedFrequency decides beforehand what may be tuned.
void RadioDeviceController::UpdateTunedFrequency(uint64_t frequency) {
    _receiverSettings.UpdateTunedFrequency(frequency);
}

// The value stored may differ from the request, since the receiver settings limit it.
void RadioDeviceController::UpdateFilterBandwidth(uint32_t bandwidth) {
    _receiverSettings.UpdateFilterBandwidth(bandwidth);
}

void RadioDeviceController::BandwidthChanged() {
    _receiverSettings.BandwidthChanged();
}

void RadioDeviceController::UpdateSelectionFilterLower(int32_t lower) {
    _receiverSettings.UpdateSelectionFilterLower(lower);
}

void RadioDeviceController::UpdateSelectionFilterUpper(int32_t upper) {
    _receiverSettings.UpdateSelectionFilterUpper(upper);
}

// On success notchId names the new notch for the three calls below.
bool RadioDeviceController::InsertReceiverNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) {
    return _receiverSettings.InsertReceiverNotch(offset, bandwidth, notchId);
}

bool RadioDeviceController::RemoveReceiverNotch(uint32_t notchId) {
    return _receiverSettings.RemoveReceiverNotch(notchId);
}

bool RadioDeviceController::SetReceiverNotchOffset(uint32_t notchId, int64_t offset) {
    return _receiverSettings.SetReceiverNotchOffset(notchId, offset);
}

bool RadioDeviceController::SetReceiverNotchBandwidth(uint32_t notchId, uint32_t bandwidth) {
    return _receiverSettings.SetReceiverNotchBandwidth(notchId, bandwidth);
}
