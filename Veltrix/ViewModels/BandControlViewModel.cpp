/*
 * Fills a fixed row of band buttons from a table and narrows the radio's display to the band that
 * is pressed. The controller's group and the settings' region decide which bands are offered, so a
 * change of either refills the row. A press reaches FrameBand through the command; it either has
 * EnableBandFrame set up the device or, for a band already in use, removes the frame and restores
 * the earlier sample rate. Controller events return to this object, so configuringBandFrame_
 * guards its own device changes.
 */
#include "Veltrix/ViewModels/BandControlViewModel.h"

#include <QLoggingCategory>

#include <algorithm>

#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"
#include "Veltrix/Models/IGlobalSettingsProvider.h"

namespace {

Q_LOGGING_CATEGORY(lcBands, "veltrix.bands")

QString DemodulatorText(::Demodulator demodulator) {
    const auto name = DemodulatorName(demodulator);
    return name ? QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())) : QString();
}

QString NameText(const Band& band) {
    return band.Name() ? QString::fromStdString(*band.Name()) : QString();
}

bool HasName(const Band& band, const std::string& name) {
    return band.Name() && *band.Name() == name;
}

}  // namespace

BandControlViewModel::BandControlViewModel(IRadioDeviceController* controller,
                                           IGlobalSettingsProvider& globalSettings, QObject* parent)
    : ObservableObject(parent),
      controller_(controller),
      controllerLife_(dynamic_cast<QObject*>(controller)),
      controllerFollowed_(controllerLife_ != nullptr),
      globalSettings_(globalSettings),
      bands_(band_table::Build()) {
    if (controller_) {
        propertyToken_ = controller_->PropertyChanged().Subscribe(
            [this](IRadioDeviceController*, const std::string& name) { OnControllerPropertyChanged(name); });
        disableRequestToken_ =
            controller_->OnRequestDisableBandFraming().Subscribe([this] { OnRequestDisableBandFraming(); });
        framingRequestToken_ = controller_->OnRequestBandFraming().Subscribe(
            [this](const std::string& name) { OnRequestBandFraming(name); });
    }
    globalSettingsToken_ = globalSettings_.PropertyChanged().Subscribe(
        [this](IGlobalSettingsProvider*, const std::string& name) {
            if (name == "IARURegion") {
                BandGroupIndexChanged();
            }
            RaisePropertyChanged(name);
        });
    frameBandCommand_ = new Command([this](const QVariant& name) { FrameBand(name.toString()); }, this);
    BandGroupIndexChanged();
}

BandControlViewModel::BandControlViewModel(IRadioDeviceController* controller, QObject* parent)
    : BandControlViewModel(controller, GlobalSettingsProviderSingleton::Instance(), parent) {}

// A selector of a closed pane must not be called on the next region or controller change.
BandControlViewModel::~BandControlViewModel() {
    Unsubscribe();
}

// Releases the controller's handlers before the pointer is cleared, since LiveController returns
// null afterwards. The settings are held by reference with no life check, so they must outlive
// this object.
void BandControlViewModel::Unsubscribe() {
    globalSettings_.PropertyChanged().Unsubscribe(globalSettingsToken_);
    if (IRadioDeviceController* c = LiveController()) {
        c->PropertyChanged().Unsubscribe(propertyToken_);
        c->OnRequestDisableBandFraming().Unsubscribe(disableRequestToken_);
        c->OnRequestBandFraming().Unsubscribe(framingRequestToken_);
    }
    controller_ = nullptr;
}

// A controller that is not a QObject cannot be followed: its raw pointer is returned as it stands,
// so it must stay alive until Unsubscribe has run.
IRadioDeviceController* BandControlViewModel::LiveController() const {
    // A controller that is a QObject is followed; once destroyed its events went with it.
    if (controllerFollowed_ && !controllerLife_) {
        return nullptr;
    }
    return controller_;
}

// --- properties ---

bool BandControlViewModel::Started() const {
    const IRadioDeviceController* c = LiveController();
    return c && c->Started();
}

bool BandControlViewModel::ButtonsEnabled() const {
    const IRadioDeviceController* c = LiveController();
    return c && c->Started() && c->HaveExclusiveControl();
}

int BandControlViewModel::SelectedBandGroupIndex() const {
    const IRadioDeviceController* c = LiveController();
    return c ? c->SelectedBandGroupIndex() : 0;
}

void BandControlViewModel::SetSelectedBandGroupIndex(int value) {
    IRadioDeviceController* c = LiveController();
    if (!c || value == c->SelectedBandGroupIndex()) {
        return;
    }
    c->SetSelectedBandGroupIndex(value);
    BandGroupIndexChanged();
    // An additional receiver keeps group 0: the list shows what the controller holds.
    RaisePropertyChanged("SelectedBandGroupIndex");
}

IARU::Region BandControlViewModel::IARURegion() const {
    return globalSettings_.IARURegion();
}

// Notifies on a real change alone, unlike UpdateButton. The index is not checked here, so the
// caller must pass a valid one.
void BandControlViewModel::StoreText(Texts& texts, int index, const QString& value, const char* name) {
    if (texts[static_cast<size_t>(index)] != value) {
        texts[static_cast<size_t>(index)] = value;
        RaisePropertyChanged(name);
    }
}

void BandControlViewModel::StoreFlag(Flags& flags, int index, bool value, const char* name) {
    if (flags[static_cast<size_t>(index)] != value) {
        flags[static_cast<size_t>(index)] = value;
        RaisePropertyChanged(name);
    }
}

// --- buttons ---

bool BandControlViewModel::IsOffered(const Band& band) const {
    return band_table::IsOffered(band, SelectedBandGroupIndex(), IARURegion());
}

// Offered bands take buttons in table order without gaps: if the first, third and fourth are
// offered, they get buttons 0, 1 and 2, and clearing starts at 3. Offered bands beyond ButtonCount
// get none. InUse supplies the checked state, so a refill keeps a framed band's button pressed.
void BandControlViewModel::BandGroupIndexChanged() {
    int counter = 0;
    for (const Band& band : bands_) {
        if (counter >= ButtonCount) {
            break;
        }
        if (IsOffered(band)) {
            UpdateButton(counter, NameText(band), true, band.InUse(), DemodulatorText(band.Demodulator()));
            ++counter;
        }
    }
    ClearRestOfButtons(counter);
}

void BandControlViewModel::UpdateButton(int index, const QString& text, bool visible, bool checked,
                                        const QString& altText) {
    if (index < 0 || index >= ButtonCount) {
        return;
    }
    const auto i = static_cast<size_t>(index);
    // The four values are stored before the first notification, so a listener that reads the whole
    // button sees one consistent state. Index 1 raises Button1Text, Button1AltText, Button1Visable
    // and Button1Checked.
    buttonText_[i] = text;
    buttonAltText_[i] = altText;
    buttonVisible_[i] = visible;
    buttonChecked_[i] = checked;
    const std::string prefix = "Button" + std::to_string(index);
    for (const char* suffix : {"Text", "AltText", "Visable", "Checked"}) {
        RaisePropertyChanged((prefix + suffix).c_str());
    }
}

void BandControlViewModel::ClearRestOfButtons(int first) {
    for (int index = std::max(first, 0); index < ButtonCount; ++index) {
        UpdateButton(index, QString(), false, false, QString());
    }
}

// Drops the in-use marks and checked states but keeps texts and visibility. It does not touch the
// device, so the event handlers call DisableBandFrame first.
void BandControlViewModel::Reset() {
    configuringBandFrame_ = false;
    for (Band& band : bands_) {
        band.SetInUse(false);
    }
    for (int index = 0; index < ButtonCount; ++index) {
        buttonChecked_[static_cast<size_t>(index)] = false;
        RaisePropertyChanged("Button" + std::to_string(index) + "Checked");
    }
}

// --- framing ---

void BandControlViewModel::FrameBand(const QString& bandName) {
    if (bandName.isEmpty()) {
        return;
    }
    const std::string name = bandName.toStdString();
    const Band* framed = nullptr;
    int counter = 0;
    // Works as a toggle: the named band goes into use if it is offered and was not in use, and a
    // band that fails this test goes out of use. Pressing the framed band again therefore leaves
    // framed null, which leads to the removal path below.
    for (Band& band : bands_) {
        // The row is full, so this band has no button and cannot be framed, but its mark must
        // still be cleared.
        if (counter >= ButtonCount) {
            band.SetInUse(false);
            continue;
        }
        const bool offered = IsOffered(band);
        if (HasName(band, name) && offered && !band.InUse()) {
            band.SetInUse(true);
            framed = &band;
        } else {
            band.SetInUse(false);
        }
        if (offered) {
            UpdateButton(counter, NameText(band), true, band.InUse(), DemodulatorText(band.Demodulator()));
            ++counter;
        }
    }

    IRadioDeviceController* c = LiveController();
    if (!c) {
        return;
    }
    if (framed) {
        // Saves the rate only on entering framing. Going from a rate of 10,000,000 to band A and
        // then straight to band B keeps 10,000,000 for the restore, not the rate set for A.
        if (!bandFrameEnabled_) {
            lastSampleRate_ = c->DeviceSampleRate();
        }
        // The band's demodulator first: the receiver is tuned within the narrowed span, and the
        // filter of a wide demodulator left from before (WFM) would hold it outside a narrow band.
        if (c->Demodulator() != framed->Demodulator()) {
            c->SetDemodulator(framed->Demodulator());
        }
        EnableBandFrame(name, framed->StartFrequencyHz(), static_cast<uint64_t>(framed->BandwidthHz()),
                        framed->HdrCenterFrequency(), framed->SampleRateHz());
        return;
    }

    DisableBandFrame();
    uint64_t f = c->DeviceCenterFrequency();
    // A device left in the low band by an HDR frame cannot show the restored rate around its
    // centre: move it up to where the whole span lies above 0 Hz.
    if (c->SupportsHdrMode() &&
        f<kHdrLimit&& static_cast<double>(f) + 0.5 * lastSampleRate_> static_cast<double>(kHdrLimit)) {
        // The tuning step below also uses f, so replacing it here makes the tuned frequency follow
        // the centre.
        f = kHdrEscapeCentre;
        lastSampleRate_ = kDefaultSampleRate;
        if (c->DeviceCenterFrequency() != kHdrEscapeCentre) {
            c->SetDeviceCenterFrequency(kHdrEscapeCentre);
        }
    }
    if (c->DeviceSampleRate() != lastSampleRate_) {
        c->SetDeviceSampleRate(lastSampleRate_);
    }
    if (c->DeviceTunedFrequency() != f) {
        c->SetDeviceTunedFrequency(f);
    }
}

void BandControlViewModel::EnableBandFrame(const std::string& bandName, uint64_t start, uint64_t bandwidth,
                                           uint64_t hdrCentre, double sampleRate) {
    IRadioDeviceController* c = LiveController();
    if (!c) {
        return;
    }
    const double rate = std::min(sampleRate, c->DeviceMaxSampleRate());

    // The margin goes through single precision, which decides the last hertz of the frame.
    const double m = static_cast<double>(static_cast<float>(bandwidth) * 0.1f);
    // The frame is the band plus a tenth, with fractions of a hertz cut off. For 300,000 Hz from
    // 7,000,000 Hz, margin is 30,000, halfMargin 15,000 and span 330,000, so centre is 7,000,000 +
    // (165,000 - 15,000) = 7,150,000, the middle of the band.
    const auto margin = static_cast<uint64_t>(m);
    const auto halfMargin = static_cast<uint64_t>(m * 0.5);
    const uint64_t span = bandwidth + margin;
    const uint64_t centre = start + (span / 2 - halfMargin);

    // A DeviceSampleRate event would make OnControllerPropertyChanged tear the frame down. While
    // this flag is set, that handler and OnRequestDisableBandFraming leave the half-built frame
    // alone.
    configuringBandFrame_ = true;

    // On a device with HDR, a band ending at or below kHdrBandTop is shown around its HDR centre
    // instead of its own middle, so target changes and the offset is measured from there. HDR is
    // switched only with exclusive control.
    bool hdrPath = false;
    uint64_t target = centre;
    if (start + bandwidth > kHdrBandTop) {
        if (c->SupportsHdrMode() && c->HdrModeActive() && c->HaveExclusiveControl()) {
            c->SetHdrEnable(false);
        }
    } else if (c->SupportsHdrMode()) {
        hdrPath = true;
        target = hdrCentre;
        if (!c->HdrModeActive() && c->HaveExclusiveControl()) {
            c->SetHdrEnable(true);
        }
        if (c->DeviceSampleRate() != rate) {
            c->SetDeviceSampleRate(rate);
        }
        if (c->DeviceCenterFrequency() != hdrCentre) {
            c->SetDeviceCenterFrequency(hdrCentre);
        }
    } else if (c->DeviceCenterFrequency() != centre) {
        c->SetDeviceCenterFrequency(centre);
    }

    c->SetDisplayPrescaleDisable();
    // Bands at 0 Hz put the frame's lower edge below zero: the offset is signed.
    const int64_t offset =
        static_cast<int64_t>(start) - static_cast<int64_t>(halfMargin) - static_cast<int64_t>(target);
    if (c->ViewZoom() != 0) {
        c->SetViewZoom(0);
    }

    if (hdrPath) {
        if (c->DeviceTunedFrequency() != hdrCentre) {
            c->SetDeviceTunedFrequency(hdrCentre);
        }
    } else {
        // For a band ending above kHdrBandTop this is the first point where the centre is set. The
        // low-band branch has already asked for it, so there this acts only if the device reports
        // another value.
        if (c->DeviceCenterFrequency() != centre) {
            c->SetDeviceCenterFrequency(centre);
        }
        if (c->DeviceTunedFrequency() != centre) {
            c->SetDeviceTunedFrequency(centre);
        }
        if (c->CanSetSampleRate() && c->DeviceSampleRate() != rate) {
            c->SetDeviceSampleRate(rate);
        }
    }

    // A rate below the band's width cannot show it whole: the display keeps the full rate.
    if (rate >= static_cast<double>(bandwidth)) {
        // In the example above, without HDR, offset is 7,000,000 - 15,000 - 7,150,000 = -165,000:
        // the frame's lower edge, half a span below the centre.
        c->SetDisplayPrescale(offset, static_cast<double>(span));
    }

    // The marked frame has the band's own edges without the margin, 7,000,000 to 7,300,000 Hz in
    // the example. OnRequestBandFraming later compares the label.
    c->SetDisplayBandFrameStart(start);
    c->SetDisplayBandFrameEnd(start + bandwidth);
    c->SetDisplayBandFrameLabel(bandName);
    c->SetDisplayBandFrameEnabled(true);

    bandFrameEnabled_ = true;
    configuringBandFrame_ = false;
}

// Undoes the display settings and HDR but restores neither rate nor tuning, which FrameBand does
// when a band is released. The enabled flag is cleared even without a controller, so the next
// framing saves a fresh rate.
void BandControlViewModel::DisableBandFrame() {
    IRadioDeviceController* c = LiveController();
    if (c) {
        if (c->Started()) {
            c->SetDisplayPrescaleDisable();
        }
        if (c->SupportsHdrMode() && c->HdrModeActive() && c->HaveExclusiveControl()) {
            c->SetHdrEnable(false);
        }
        if (c->DisplayBandFrameEnabled()) {
            c->SetDisplayBandFrameEnabled(false);
        }
    }
    bandFrameEnabled_ = false;
}

// --- events ---

void BandControlViewModel::OnControllerPropertyChanged(const std::string& name) {
    if (name == "Started" || name == "HaveExclusiveControl") {
        if (!ButtonsEnabled()) {
            DisableBandFrame();
            Reset();
        }
        // ButtonsEnabled is computed from these two properties, so it needs a notification
        // whichever of them changed.
        RaisePropertyChanged("ButtonsEnabled");
    } else if (name == "DeviceSampleRate" && !configuringBandFrame_) {
        // The rate was changed outside EnableBandFrame, so the frame is dropped and the new rate
        // is left as it is.
        DisableBandFrame();
        Reset();
    } else if (name == "SelectedBandGroupIndex") {
        BandGroupIndexChanged();
    }
    RaisePropertyChanged(name);
}

void BandControlViewModel::OnRequestDisableBandFraming() {
    if (Started() && !configuringBandFrame_) {
        DisableBandFrame();
        Reset();
    }
}

void BandControlViewModel::OnRequestBandFraming(const std::string& bandName) {
    IRadioDeviceController* c = LiveController();
    if (!c) {
        return;
    }
    const Band* row = nullptr;
    for (const Band& band : bands_) {
        if (HasName(band, bandName)) {
            row = &band;
            break;
        }
    }
    // The name comes from a stored profile, which the user may have edited.
    if (!row) {
        qCInfo(lcBands) << "A framing request names no known band:" << QString::fromStdString(bandName);
        return;
    }
    // The group's numeric value serves as the selector index. The switch comes before framing
    // because FrameBand accepts only bands offered in the current group; on a stopped radio the
    // group still changes, but nothing is framed.
    const auto group = static_cast<int32_t>(row->Group());
    if (group != c->SelectedBandGroupIndex()) {
        c->SetSelectedBandGroupIndex(group);
        BandGroupIndexChanged();
    }
    if (!c->Started()) {
        return;
    }
    // FrameBand toggles, so passing on a repeated request for the band already framed would switch
    // its frame off.
    if (c->DisplayBandFrameEnabled() && c->DisplayBandFrameLabel() == bandName) {
        return;
    }
    FrameBand(QString::fromStdString(bandName));
}
