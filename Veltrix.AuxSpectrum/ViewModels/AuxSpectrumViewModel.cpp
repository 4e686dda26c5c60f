/*
 * Stands between the pane's bindings and the display router. Reads come from the router, or give a
 * fixed default until a controller is set; writes to the router need a selected source. Setting
 * the controller subscribes to the router once, after which rows are raised again on the thread
 * that brought them and announced property names are passed on. List positions, the selected notch
 * and the filter mode are kept here. Dragged filter edges become edge and bandwidth writes, and a
 * new sample rate removes the notches that fall outside it.
 */
#include "AuxSpectrumViewModel.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Veltrix.Module/IModuleController.h"

// The zoom commands capture this object and are given it as their parent.
AuxSpectrumViewModel::AuxSpectrumViewModel(QObject* parent) : ObservableObject(parent) {
    zoomInCommand_ = new Command([this](const QVariant&) { ZoomIn(); }, this);
    zoomOutCommand_ = new Command([this](const QVariant&) { ZoomOut(); }, this);
}

// The four callbacks capture this object, so they have to be gone before it is. The router must
// therefore outlive the model. Without a controller there was no subscription and nothing to undo.
AuxSpectrumViewModel::~AuxSpectrumViewModel() {
    if (router_) {
        router_->SelectedSourceChanged().Unsubscribe(selectedToken_);
        router_->DemodSampleRateChanged().Unsubscribe(sampleRateToken_);
        router_->OnAuxFftAvailable().Unsubscribe(rowToken_);
        router_->PropertyChanged().Unsubscribe(propertyToken_);
    }
}

void AuxSpectrumViewModel::SetModuleController(IModuleController* value) {
    if (value == moduleController_) {
        return;
    }
    moduleController_ = value;
    UpdateDisplayRouter();
}

// Returns early without a controller or once a router is held, so each event is subscribed to a
// single time and its token matches the one unsubscribe in the destructor.
void AuxSpectrumViewModel::UpdateDisplayRouter() {
    if (!moduleController_ || router_) {
        return;
    }
    router_ = &moduleController_->DisplayRouter();
    selectedToken_ =
        router_->SelectedSourceChanged().Subscribe([this] { DisplayRouter_SelectedSourceChanged(); });
    sampleRateToken_ =
        router_->DemodSampleRateChanged().Subscribe([this] { DisplayRouter_DemodSampleRateChanged(); });
    // On the engine's display thread: the row goes on as it came, without a copy.
    rowToken_ = router_->OnAuxFftAvailable().Subscribe(
        [this](std::span<const uint8_t> bins) { onAuxFftAvailable_.Raise(bins); });
    propertyToken_ =
        router_->PropertyChanged().Subscribe([this](IDisplayRouterController*, const std::string& name) {
            RadioDeviceController_PropertyChanged(name);
        });
}

// A known router is not enough, as it can be without a selection. Write paths ask this first, and
// a true result also means that router_ may be dereferenced.
bool AuxSpectrumViewModel::HasSource() const {
    return router_ && router_->SelectedSourceName().has_value();
}

// Pass-through reads: the router's value, or its default before the router is known.
#define AUX_ROUTER_VALUE(Name, Default) (router_ ? router_->Name() : (Default))

bool AuxSpectrumViewModel::Started() const {
    return AUX_ROUTER_VALUE(Started, false);
}
bool AuxSpectrumViewModel::SupportsAuxDisplayFft() const {
    return AUX_ROUTER_VALUE(SupportsAuxDisplayFft, false);
}
QString AuxSpectrumViewModel::SourceDisplayName() const {
    const auto name = router_ ? router_->SelectedSourceName() : std::nullopt;
    return name ? QString::fromStdString(*name) : QString();
}
ReceiverNotchMap AuxSpectrumViewModel::ActiveNotches() const {
    return AUX_ROUTER_VALUE(ActiveNotches, ReceiverNotchMap{});
}
// Reshapes the notches for QML, with the id as a decimal string because the map's keys are
// strings. Notch 3 at offset -1500 with bandwidth 200 becomes "3" holding offset -1500 and
// bandwidth 200. Keys sort as text, so "10" comes before "2".
QVariantMap AuxSpectrumViewModel::ActiveNotchesMap() const {
    QVariantMap notches;
    for (const auto& [id, notch] : ActiveNotches()) {
        notches.insert(QString::number(id),
                       QVariantMap{{QStringLiteral("offset"), QVariant::fromValue(notch.first)},
                                   {QStringLiteral("bandwidth"), notch.second}});
    }
    return notches;
}
int AuxSpectrumViewModel::AuxDisplayFftSize() const {
    return static_cast<int>(AUX_ROUTER_VALUE(AuxDisplayFftSize, 0u));
}
int AuxSpectrumViewModel::AuxDisplayFftWindow() const {
    return static_cast<int>(AUX_ROUTER_VALUE(AuxDisplayFftWindow, ::FftWindowType::Sin3));
}
int AuxSpectrumViewModel::AuxDisplayFftRateMin() const {
    return static_cast<int>(AUX_ROUTER_VALUE(DisplayFftRateMin, 1u));
}
int AuxSpectrumViewModel::AuxDisplayFftRateMax() const {
    return static_cast<int>(AUX_ROUTER_VALUE(DisplayFftRateMax, 60u));
}
bool AuxSpectrumViewModel::FillSpectrum() const {
    return AUX_ROUTER_VALUE(FillSpectrum, true);
}
bool AuxSpectrumViewModel::FrequencyTicks() const {
    return AUX_ROUTER_VALUE(FrequencyTicks, false);
}
// The key is optional, and one without a value reads as a null string rather than as the default
// name, which applies only before the router is known.
QString AuxSpectrumViewModel::WaterfallPaletteKey() const {
    const auto key = router_ ? router_->WaterfallPaletteKey() : settings_json::Text("Radidavu");
    return key ? QString::fromStdString(*key) : QString();
}
QString AuxSpectrumViewModel::SpectrumGradientKey() const {
    const auto key = router_ ? router_->SpectrumGradientKey() : settings_json::Text("Default");
    return key ? QString::fromStdString(*key) : QString();
}
int AuxSpectrumViewModel::Demodulator() const {
    return static_cast<int>(AUX_ROUTER_VALUE(Demodulator, ::Demodulator::AM));
}
double AuxSpectrumViewModel::DemodSampleRate() const {
    return AUX_ROUTER_VALUE(DemodSampleRate, 0.0);
}

// A write reaches the selected source only when it differs; the source's own notification,
// forwarded by the router, tells the bindings.
#define AUX_PASS_THROUGH(Type, Name, Default, RouterType)                    \
    Type AuxSpectrumViewModel::Name() const {                                \
        return static_cast<Type>(AUX_ROUTER_VALUE(Name, Default));           \
    }                                                                        \
    void AuxSpectrumViewModel::Set##Name(Type value) {                       \
        if (HasSource() && !(static_cast<Type>(router_->Name()) == value)) { \
            router_->Set##Name(static_cast<RouterType>(value));              \
        }                                                                    \
    }

// Each line below defines a getter and a setter. The third argument is what the getter gives
// before the router is known. The setter compares in the type the bindings use and converts to the
// router's type only for the write, so selection edges, 64 bits wide here, must fit into 32 bits.
AUX_PASS_THROUGH(int, AuxDisplayTopLevel, 0, int32_t)
AUX_PASS_THROUGH(int, AuxDisplayBottomLevel, 0, int32_t)
AUX_PASS_THROUGH(int, AuxDisplaySpectrumAveraging, 0u, uint32_t)
AUX_PASS_THROUGH(int, AuxDisplayWaterfallAveraging, 0u, uint32_t)
AUX_PASS_THROUGH(int, AuxDisplayWaterfallGain, 0u, uint32_t)
AUX_PASS_THROUGH(int, AuxDisplayWaterfallContrast, 0u, uint32_t)
AUX_PASS_THROUGH(double, AuxDisplaySpectrumViewHeight, 200.0, double)
AUX_PASS_THROUGH(double, AuxDisplayWidth, 0.0, double)
AUX_PASS_THROUGH(bool, AuxDisplayPrefilterEnable, false, bool)
AUX_PASS_THROUGH(qint64, SelectionFilterLower, 0, int32_t)
AUX_PASS_THROUGH(qint64, SelectionFilterUpper, 0, int32_t)
AUX_PASS_THROUGH(int, FilterBandwidth, 0u, uint32_t)
AUX_PASS_THROUGH(bool, NarrowbandNoiseBlankerEnable, false, bool)
AUX_PASS_THROUGH(int, NarrowbandNoiseBlankerThreshold, 0u, uint32_t)

#undef AUX_PASS_THROUGH

int AuxSpectrumViewModel::AuxDisplayFftRate() const {
    return static_cast<int>(AUX_ROUTER_VALUE(AuxDisplayFftRate, 0u));
}

// Accepts 1 to 60 and drops the rest without a notification. A value of -1 turns into 4294967295
// and fails the upper check.
void AuxSpectrumViewModel::SetAuxDisplayFftRate(int value) {
    // Compared unsigned: a negative rate is as far out of range as 61.
    const auto rate = static_cast<uint32_t>(value);
    if (rate == 0 || rate > 60) {
        return;
    }
    if (HasSource() && router_->AuxDisplayFftRate() != rate) {
        router_->SetAuxDisplayFftRate(rate);
    }
}

int AuxSpectrumViewModel::AuxDisplayViewZoom() const {
    return static_cast<int>(AUX_ROUTER_VALUE(AuxDisplayViewZoom, 0u));
}

// Raises the names itself because the percentage is derived from the zoom and would otherwise keep
// its old text. The write comes first, so that bindings read the new zoom when the names arrive.
void AuxSpectrumViewModel::SetAuxDisplayViewZoom(int value) {
    if (value == AuxDisplayViewZoom()) {
        return;
    }
    if (HasSource()) {
        router_->SetAuxDisplayViewZoom(static_cast<uint32_t>(value));
    }
    RaisePropertyNames("AuxDisplayViewZoom AuxDisplayZoomPercentage");
}

#undef AUX_ROUTER_VALUE

// Divides as float, since whole numbers would give 0 for any step below MaxZoom. Half of MaxZoom
// reads 50.0%, or 50,0% where the locale uses a decimal comma.
QString AuxSpectrumViewModel::ZoomPercentage(uint32_t step) {
    const float share = static_cast<float>(step) / static_cast<float>(MaxZoom) * 100.0f;
    return QLocale().toString(share, 'f', 1) + QLatin1Char('%');
}

QString AuxSpectrumViewModel::AuxDisplayZoomPercentage() const {
    return ZoomPercentage(static_cast<uint32_t>(AuxDisplayViewZoom()));
}

QVariantList AuxSpectrumViewModel::AvailableFftSizes() const {
    QVariantList sizes;
    for (const int32_t size : FftSizes) {
        sizes.append(size);
    }
    return sizes;
}

// The order is part of the contract: a position in this list is cast directly to FftWindowType and
// back, so an entry may move only together with its enumerator.
QStringList AuxSpectrumViewModel::AvailableFftWindows() const {
    return {QStringLiteral("Sin3"), QStringLiteral("Sin5"), QStringLiteral("Nuttall"),
            QStringLiteral("FlatTop"), QStringLiteral("Blackman")};
}

// A size that is not in the list gives 0, the same answer as for the first entry.
int AuxSpectrumViewModel::FftSizeToIndex(int64_t size) {
    for (size_t i = 0; i < FftSizes.size(); ++i) {
        if (FftSizes[i] == size) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// The range check belongs here because UpdateAuxFftSize indexes the table without one.
void AuxSpectrumViewModel::SetFftSizeIndex(int index) {
    if (index == fftSizeIndex_ || index < 0 || index >= static_cast<int>(FftSizes.size())) {
        return;
    }
    UpdateAuxFftSize(index);
}

// The index must already be in range. It is stored and announced even without a source, so the
// list still shows the choice.
void AuxSpectrumViewModel::UpdateAuxFftSize(int index) {
    const auto size = static_cast<uint32_t>(FftSizes[static_cast<size_t>(index)]);
    if (HasSource() && router_->AuxDisplayFftSize() != size) {
        router_->SetAuxDisplayFftSize(size);
    }
    fftSizeIndex_ = index;
    RaisePropertyChanged("FftSizeIndex");
}

void AuxSpectrumViewModel::SetFftWindowIndex(int index) {
    // The window list holds five entries; a position past it names no window the engine knows.
    if (index == fftWindowIndex_ || index < 0 || index >= static_cast<int>(AvailableFftWindows().size())) {
        return;
    }
    UpdateAuxFftWindow(index);
}

void AuxSpectrumViewModel::UpdateAuxFftWindow(int index) {
    // The position in the window list is the enumerator's value, so no lookup is needed.
    const auto window = static_cast<::FftWindowType>(index);
    if (HasSource() && router_->AuxDisplayFftWindow() != window) {
        router_->SetAuxDisplayFftWindow(window);
    }
    fftWindowIndex_ = index;
    RaisePropertyChanged("FftWindowIndex");
}

void AuxSpectrumViewModel::SetFilterType(int value) {
    if (value != filterType_) {
        filterType_ = value;
        RaisePropertyChanged("FilterType");
    }
}

// While this is on, a dragged edge moves alone and the filter bandwidth is left as it is.
void AuxSpectrumViewModel::SetAsymmetricFilterEnable(bool value) {
    if (value != asymmetricFilterEnable_) {
        asymmetricFilterEnable_ = value;
        RaisePropertyChanged("AsymmetricFilterEnable");
    }
}

void AuxSpectrumViewModel::SetAuxDisplayNotchEditEnable(bool value) {
    if (value != notchEditEnable_) {
        notchEditEnable_ = value;
        RaisePropertyChanged("AuxDisplayNotchEditEnable");
    }
}

void AuxSpectrumViewModel::SetSelectedNotch(int value) {
    if (value != selectedNotch_) {
        selectedNotch_ = value;
        RaisePropertyChanged("SelectedNotch");
    }
}

// Only asks for the next step through the signal; the zoom itself stays unchanged until
// SetAuxDisplayViewZoom is called. At MaxZoom nothing is emitted.
void AuxSpectrumViewModel::ZoomIn() {
    const int zoom = AuxDisplayViewZoom();
    if (zoom + 1 <= MaxZoom) {
        emit OnZoomChanged(zoom + 1);
    }
}

// Mirrors ZoomIn with 0 as the lower end, and stays silent without a selected source.
void AuxSpectrumViewModel::ZoomOut() {
    if (!HasSource()) {
        return;
    }
    const int zoom = AuxDisplayViewZoom();
    if (zoom > 0) {
        emit OnZoomChanged(zoom - 1);
    }
}

namespace {

// The demodulators whose passband keeps its centre when one edge moves.
bool MirrorsEdges(::Demodulator demodulator) {
    switch (demodulator) {
        case ::Demodulator::AM:
        case ::Demodulator::NFM:
        case ::Demodulator::WFM:
        case ::Demodulator::CW:
        case ::Demodulator::SAM:
            return true;
        // LSB and USB also land here; the edge handlers below treat each of them in a branch of
        // its own.
        default:
            return false;
    }
}

}  // namespace

// Adds the distances of both edges from zero, so -3000 and 3000 give 6000. The sum equals the
// width of the passband as long as zero lies between the edges or on one of them.
void AuxSpectrumViewModel::UpdateBandwidth(int64_t lower, int64_t upper) {
    const auto bandwidth =
        static_cast<uint32_t>(std::llabs(lower)) + static_cast<uint32_t>(std::llabs(upper));
    if (HasSource() && router_->FilterBandwidth() != bandwidth) {
        router_->SetFilterBandwidth(bandwidth);
    }
}

// Handles a drag of the lower edge. In a mirrored mode the upper edge moves the opposite way by
// the same amount, which keeps the centre: with edges -5000 and 5000, a drag to -4000 puts the
// upper edge at 4000 and the bandwidth at 8000.
void AuxSpectrumViewModel::SelectionFilterLowerChanged(qint64 frequency) {
    // Tested before the demodulator, because in this mode the edge moves alone whatever the
    // demodulation.
    if (asymmetricFilterEnable_) {
        SetSelectionFilterLower(frequency);
        RaisePropertyChanged("SelectionFilterLower");
        return;
    }
    const auto demodulator = static_cast<::Demodulator>(Demodulator());
    const double half = HasSource() ? DemodSampleRate() * 0.5 : 0.0;
    // Both edges are read before any write, since the mirrored edge is worked out from the old
    // positions. Without a source they count as 0, and the setters below then write nothing.
    const int64_t lower = HasSource() ? SelectionFilterLower() : 0;
    const int64_t upper = HasSource() ? SelectionFilterUpper() : 0;
    if (!HasSource() || MirrorsEdges(demodulator)) {
        const int64_t newUpper = upper - (frequency - lower);
        // A move that takes either edge past half the sample rate is refused whole rather than
        // clamped, so the edges stay symmetric. At a rate of 48000 the limits are -24000 and
        // 24000, both still allowed.
        if (static_cast<double>(frequency) < -half || static_cast<double>(newUpper) > half) {
            return;
        }
        SetSelectionFilterLower(frequency);
        SetSelectionFilterUpper(newUpper);
        UpdateBandwidth(frequency, newUpper);
        // Announced after all three writes, so that no binding reads a new edge beside an old
        // bandwidth.
        RaisePropertyNames("SelectionFilterLower SelectionFilterUpper FilterBandwidth");
    } else if (demodulator == ::Demodulator::LSB) {
        // For LSB just the lower edge moves: with the upper edge at 0, a drag to -2800 gives a
        // bandwidth of 2800. Demodulators that neither mirror nor are LSB ignore the drag.
        SetSelectionFilterLower(frequency);
        UpdateBandwidth(frequency, SelectionFilterUpper());
        RaisePropertyNames("SelectionFilterLower FilterBandwidth");
    }
}

// The counterpart for the upper edge: with edges -5000 and 5000, a drag to 6000 puts the lower
// edge at -6000 and the bandwidth at 12000.
void AuxSpectrumViewModel::SelectionFilterUpperChanged(qint64 frequency) {
    if (asymmetricFilterEnable_) {
        SetSelectionFilterUpper(frequency);
        RaisePropertyChanged("SelectionFilterUpper");
        return;
    }
    const auto demodulator = static_cast<::Demodulator>(Demodulator());
    const double half = HasSource() ? DemodSampleRate() * 0.5 : 0.0;
    const int64_t lower = HasSource() ? SelectionFilterLower() : 0;
    const int64_t upper = HasSource() ? SelectionFilterUpper() : 0;
    if (!HasSource() || MirrorsEdges(demodulator)) {
        const int64_t newLower = lower - (frequency - upper);
        if (static_cast<double>(newLower) < -half || static_cast<double>(frequency) > half) {
            return;
        }
        SetSelectionFilterUpper(frequency);
        SetSelectionFilterLower(newLower);
        UpdateBandwidth(newLower, frequency);
        RaisePropertyNames("SelectionFilterLower SelectionFilterUpper FilterBandwidth");
    } else if (demodulator == ::Demodulator::USB) {
        // USB is the case where the upper edge moves alone and the lower one stays.
        SetSelectionFilterUpper(frequency);
        UpdateBandwidth(SelectionFilterLower(), frequency);
        RaisePropertyNames("SelectionFilterUpper FilterBandwidth");
    }
}

// The new notch becomes the selected one, and its id goes back through the reference. Without a
// source the result is false, the id is 0 and the selection moves to 0 with it.
bool AuxSpectrumViewModel::InsertNotch(int64_t offset, uint32_t bandwidth, int32_t& id) {
    uint32_t notchId = 0;
    const bool inserted = HasSource() && router_->InsertNotch(offset, bandwidth, notchId);
    id = static_cast<int32_t>(notchId);
    RaisePropertyChanged("ActiveNotches");
    if (id != selectedNotch_) {
        selectedNotch_ = id;
        RaisePropertyChanged("SelectedNotch");
    }
    return inserted;
}

void AuxSpectrumViewModel::RemoveNotch(int32_t id) {
    if (HasSource()) {
        router_->RemoveNotch(static_cast<uint32_t>(id));
        if (id == selectedNotch_) {
            // Read again after the removal, so the removed notch cannot be picked. The selection
            // passes to the first notch left in the table, or to 0 when none is left.
            const auto notches = router_->ActiveNotches();
            selectedNotch_ = notches.empty() ? 0 : static_cast<int>(notches.begin()->first);
            RaisePropertyChanged("SelectedNotch");
        }
    }
    RaisePropertyChanged("ActiveNotches");
}

void AuxSpectrumViewModel::SetNotchBandwidth(uint32_t id, uint32_t bandwidth) {
    if (HasSource()) {
        router_->SetNotchBandwidth(id, bandwidth);
        RaisePropertyChanged("ActiveNotches");
    }
}

void AuxSpectrumViewModel::SetNotchOffset(uint32_t id, int64_t offset) {
    if (HasSource()) {
        router_->SetNotchOffset(id, offset);
        RaisePropertyChanged("ActiveNotches");
    }
}

// The result is null until a controller is set, so callers must check it before use.
const WaterfallPaletteTable* AuxSpectrumViewModel::GetWaterfallPalette(const std::string& key) const {
    return moduleController_ ? moduleController_->ColourPaletteController().WaterfallPalettes().Find(key)
                             : nullptr;
}

const SpectrumGradient* AuxSpectrumViewModel::GetSpectrumGradient(const std::string& key) const {
    return moduleController_ ? moduleController_->ColourPaletteController().SpectrumGradients().Find(key)
                             : nullptr;
}

// These values belong to the source, so a new selection can change them all at once. Raising the
// names makes the bindings read them from the router again.
void AuxSpectrumViewModel::DisplayRouter_SelectedSourceChanged() {
    RaisePropertyNames(
        "SourceDisplayName AuxDisplayPrefilterEnable SelectionFilterLower SelectionFilterUpper "
        "DemodSampleRate "
        "WaterfallPaletteKey ActiveNotches NarrowbandNoiseBlankerEnable NarrowbandNoiseBlankerThreshold");
}

// Removes the notches that no longer fit the new rate. At 48000 a notch at 30000 goes, while one
// exactly at 24000 stays. The limits are cut towards zero, so a rate of 11025 gives -5512 to 5512.
void AuxSpectrumViewModel::DisplayRouter_DemodSampleRateChanged() {
    if (!HasSource()) {
        return;
    }
    const double rate = DemodSampleRate();
    const auto low = static_cast<int64_t>(-(rate * 0.5));
    const auto high = static_cast<int64_t>(rate * 0.5);
    // Collected first: a removal changes the table being walked.
    std::vector<int32_t> outside;
    for (const auto& [id, notch] : router_->ActiveNotches()) {
        if (notch.first < low || notch.first > high) {
            outside.push_back(static_cast<int32_t>(id));
        }
    }
    for (const int32_t id : outside) {
        RemoveNotch(id);
    }
}

// Passes a router property name on to the bindings, which works because the properties here carry
// the same names. The two list positions are known only to this model, so they are derived from
// the changed value and announced separately.
void AuxSpectrumViewModel::RadioDeviceController_PropertyChanged(const std::string& name) {
    if (name.empty()) {
        return;
    }
    RaisePropertyChanged(name);
    if (name == "AuxDisplayFftSize") {
        // Sets the field directly instead of calling SetFftSizeIndex, because the value has just
        // come from the router and needs no write back.
        fftSizeIndex_ = FftSizeToIndex(AuxDisplayFftSize());
        RaisePropertyChanged("FftSizeIndex");
    } else if (name == "AuxDisplayFftWindow") {
        fftWindowIndex_ = AuxDisplayFftWindow();
        RaisePropertyChanged("FftWindowIndex");
    }
}
