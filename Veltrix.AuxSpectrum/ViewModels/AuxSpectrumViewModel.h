/*
 * Puts a receiver's channel-spectrum settings before QML as Qt properties and routes edits and
 * gestures back to that receiver. SetModuleController supplies the host, and with it the display
 * router; until then the getters answer with defaults. An ordinary setting goes from its setter to
 * the router, and the source's own change notice is what the pane announces. Zoom takes a longer
 * way: a command asks the view through OnZoomChanged, and the view writes back the step it
 * applied. Rows of bins bypass the properties and go straight to subscribers of OnAuxFftAvailable.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.Shared/Event.h"
#include "Veltrix.Shared/SpectrumGradient.h"
#include "Veltrix/Controllers/IColourPaletteController.h"
#include "Veltrix/Controllers/IDisplayRouterController.h"
#include "Veltrix/ViewModels/Command.h"
#include "Veltrix/ViewModels/ObservableObject.h"

// The "Aux SP" pane's model: the display router's selected receiver seen through its channel
// spectrum. Receiver values are read from the router on every access and written to it; the pane
// keeps only its own view state (list positions, edge and notch switches, the selected notch).
// A module by interface only: it takes the router from the host and never registers.
class AuxSpectrumViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.AuxSpectrum.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.AuxSpectrum")
    Q_CLASSINFO("Dockable", "true")

    // The pane's own state.
    Q_PROPERTY(QVariantList AvailableFftSizes READ AvailableFftSizes CONSTANT)
    Q_PROPERTY(int FftSizeIndex READ FftSizeIndex WRITE SetFftSizeIndex NOTIFY FftSizeIndexChanged)
    Q_PROPERTY(QStringList AvailableFftWindows READ AvailableFftWindows CONSTANT)
    Q_PROPERTY(int FftWindowIndex READ FftWindowIndex WRITE SetFftWindowIndex NOTIFY FftWindowIndexChanged)
    Q_PROPERTY(int FilterType READ FilterType WRITE SetFilterType NOTIFY FilterTypeChanged)
    Q_PROPERTY(bool AsymmetricFilterEnable READ AsymmetricFilterEnable WRITE SetAsymmetricFilterEnable NOTIFY
                   AsymmetricFilterEnableChanged)
    Q_PROPERTY(bool AuxDisplayNotchEditEnable READ AuxDisplayNotchEditEnable WRITE
                   SetAuxDisplayNotchEditEnable NOTIFY AuxDisplayNotchEditEnableChanged)
    Q_PROPERTY(int SelectedNotch READ SelectedNotch WRITE SetSelectedNotch NOTIFY SelectedNotchChanged)
    Q_PROPERTY(Command* ZoomInCommand READ ZoomInCommand CONSTANT)
    Q_PROPERTY(Command* ZoomOutCommand READ ZoomOutCommand CONSTANT)

    // Pass-through values of the selected source (the router's defaults while none is selected).
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(bool SupportsAuxDisplayFft READ SupportsAuxDisplayFft NOTIFY SupportsAuxDisplayFftChanged)
    Q_PROPERTY(QString SourceDisplayName READ SourceDisplayName NOTIFY SourceDisplayNameChanged)
    // Notch id (as text) -> {offset, bandwidth}; the view's code hands the table to the spectrum.
    Q_PROPERTY(QVariantMap ActiveNotches READ ActiveNotchesMap NOTIFY ActiveNotchesChanged)
    Q_PROPERTY(int AuxDisplayViewZoom READ AuxDisplayViewZoom WRITE SetAuxDisplayViewZoom NOTIFY
                   AuxDisplayViewZoomChanged)
    Q_PROPERTY(
        QString AuxDisplayZoomPercentage READ AuxDisplayZoomPercentage NOTIFY AuxDisplayZoomPercentageChanged)
    Q_PROPERTY(int AuxDisplayFftSize READ AuxDisplayFftSize NOTIFY AuxDisplayFftSizeChanged)
    Q_PROPERTY(int AuxDisplayFftWindow READ AuxDisplayFftWindow NOTIFY AuxDisplayFftWindowChanged)
    Q_PROPERTY(int AuxDisplayFftRate READ AuxDisplayFftRate WRITE SetAuxDisplayFftRate NOTIFY
                   AuxDisplayFftRateChanged)
    Q_PROPERTY(int AuxDisplayFftRateMin READ AuxDisplayFftRateMin CONSTANT)
    Q_PROPERTY(int AuxDisplayFftRateMax READ AuxDisplayFftRateMax CONSTANT)
    Q_PROPERTY(int AuxDisplayTopLevel READ AuxDisplayTopLevel WRITE SetAuxDisplayTopLevel NOTIFY
                   AuxDisplayTopLevelChanged)
    Q_PROPERTY(int AuxDisplayBottomLevel READ AuxDisplayBottomLevel WRITE SetAuxDisplayBottomLevel NOTIFY
                   AuxDisplayBottomLevelChanged)
    Q_PROPERTY(int AuxDisplaySpectrumAveraging READ AuxDisplaySpectrumAveraging WRITE
                   SetAuxDisplaySpectrumAveraging NOTIFY AuxDisplaySpectrumAveragingChanged)
    Q_PROPERTY(int AuxDisplayWaterfallAveraging READ AuxDisplayWaterfallAveraging WRITE
                   SetAuxDisplayWaterfallAveraging NOTIFY AuxDisplayWaterfallAveragingChanged)
    Q_PROPERTY(int AuxDisplayWaterfallGain READ AuxDisplayWaterfallGain WRITE SetAuxDisplayWaterfallGain
                   NOTIFY AuxDisplayWaterfallGainChanged)
    Q_PROPERTY(int AuxDisplayWaterfallContrast READ AuxDisplayWaterfallContrast WRITE
                   SetAuxDisplayWaterfallContrast NOTIFY AuxDisplayWaterfallContrastChanged)
    Q_PROPERTY(double AuxDisplaySpectrumViewHeight READ AuxDisplaySpectrumViewHeight WRITE
                   SetAuxDisplaySpectrumViewHeight NOTIFY AuxDisplaySpectrumViewHeightChanged)
    Q_PROPERTY(
        double AuxDisplayWidth READ AuxDisplayWidth WRITE SetAuxDisplayWidth NOTIFY AuxDisplayWidthChanged)
    Q_PROPERTY(bool AuxDisplayPrefilterEnable READ AuxDisplayPrefilterEnable WRITE
                   SetAuxDisplayPrefilterEnable NOTIFY AuxDisplayPrefilterEnableChanged)
    Q_PROPERTY(bool FillSpectrum READ FillSpectrum NOTIFY FillSpectrumChanged)
    Q_PROPERTY(bool FrequencyTicks READ FrequencyTicks NOTIFY FrequencyTicksChanged)
    Q_PROPERTY(QString WaterfallPaletteKey READ WaterfallPaletteKey NOTIFY WaterfallPaletteKeyChanged)
    Q_PROPERTY(QString SpectrumGradientKey READ SpectrumGradientKey NOTIFY SpectrumGradientKeyChanged)
    Q_PROPERTY(int Demodulator READ Demodulator NOTIFY DemodulatorChanged)
    Q_PROPERTY(double DemodSampleRate READ DemodSampleRate NOTIFY DemodSampleRateChanged)
    Q_PROPERTY(qint64 SelectionFilterLower READ SelectionFilterLower WRITE SetSelectionFilterLower NOTIFY
                   SelectionFilterLowerValueChanged)
    Q_PROPERTY(qint64 SelectionFilterUpper READ SelectionFilterUpper WRITE SetSelectionFilterUpper NOTIFY
                   SelectionFilterUpperValueChanged)
    Q_PROPERTY(
        int FilterBandwidth READ FilterBandwidth WRITE SetFilterBandwidth NOTIFY FilterBandwidthChanged)
    Q_PROPERTY(bool NarrowbandNoiseBlankerEnable READ NarrowbandNoiseBlankerEnable WRITE
                   SetNarrowbandNoiseBlankerEnable NOTIFY NarrowbandNoiseBlankerEnableChanged)
    Q_PROPERTY(int NarrowbandNoiseBlankerThreshold READ NarrowbandNoiseBlankerThreshold WRITE
                   SetNarrowbandNoiseBlankerThreshold NOTIFY NarrowbandNoiseBlankerThresholdChanged)

public:
    // Positions in this table are what FftSizeIndex exposes, so inserting or reordering entries
    // changes the meaning of an index. Entry i is 1024 shifted left by i: the initial index 6
    // gives 65536, and the last index, 8, gives 262144.
    static constexpr std::array<int32_t, 9> FftSizes{1024,  2048,  4096,   8192,  16384,
                                                     32768, 65536, 131072, 262144};
    // Steps run from 0 to 15. This is also the divisor of the percentage shown: step 8 is 8/15, or
    // 53.3%.
    static constexpr int MaxZoom = 15;
    // One row of display bins, one byte per pixel column; raised on the engine's display thread.
    using AuxFftAvailableEvent = Event<std::span<const uint8_t>>;

    // A model without a host is usable: it reports its own initial state and the router's
    // defaults, and notch calls change nothing.
    explicit AuxSpectrumViewModel(QObject* parent = nullptr);
    ~AuxSpectrumViewModel() override;
    // QObject forbids copying anyway. The subscription tokens below also belong to one instance
    // and could not be shared.
    AuxSpectrumViewModel(const AuxSpectrumViewModel&) = delete;
    AuxSpectrumViewModel& operator=(const AuxSpectrumViewModel&) = delete;

    QVariantList AvailableFftSizes() const;
    int FftSizeIndex() const { return fftSizeIndex_; }
    // An index outside 0 to 8 is refused and the source keeps its size. Index 2 writes 4096 to the
    // source; -1 and 9 write nothing. The index also follows the source when the size is changed
    // there.
    void SetFftSizeIndex(int index);
    QStringList AvailableFftWindows() const;
    int FftWindowIndex() const { return fftWindowIndex_; }
    // The index is a position in AvailableFftWindows: 0 is "Sin3", 2 is Nuttall and 4 is Blackman.
    // An index of 5 is refused and the former one stays.
    void SetFftWindowIndex(int index);
    int FilterType() const { return filterType_; }
    void SetFilterType(int value);
    bool AsymmetricFilterEnable() const { return asymmetricFilterEnable_; }
    // While this is on, a dragged AM edge moves alone and the stored bandwidth stays as it was;
    // while it is off, the other edge is mirrored.
    void SetAsymmetricFilterEnable(bool value);
    bool AuxDisplayNotchEditEnable() const { return notchEditEnable_; }
    void SetAuxDisplayNotchEditEnable(bool value);
    int SelectedNotch() const { return selectedNotch_; }
    // An id, not a position; 0 means that no notch is selected. InsertNotch selects the new notch
    // itself.
    void SetSelectedNotch(int value);
    Command* ZoomInCommand() const { return zoomInCommand_; }
    Command* ZoomOutCommand() const { return zoomOutCommand_; }

    bool Started() const;
    bool SupportsAuxDisplayFft() const;
    QString SourceDisplayName() const;
    // Returned by value and keyed by unsigned id; each entry is a pair of offset and bandwidth, in
    // that order.
    ReceiverNotchMap ActiveNotches() const;
    // The same table for QML, whose map type takes only text keys, hence ids as strings.
    QVariantMap ActiveNotchesMap() const;
    int AuxDisplayViewZoom() const;
    // Called by the view with the step it really shows. A repeated step announces nothing; a new
    // one is announced together with the percentage derived from it.
    void SetAuxDisplayViewZoom(int value);
    QString AuxDisplayZoomPercentage() const;
    int AuxDisplayFftSize() const;
    int AuxDisplayFftWindow() const;
    int AuxDisplayFftRate() const;
    // Takes 1 to 60 and drops the rest. The check matters for negatives because the source holds
    // the rate unsigned, where -1 would turn into a huge number.
    void SetAuxDisplayFftRate(int value);
    int AuxDisplayFftRateMin() const;
    int AuxDisplayFftRateMax() const;
    int AuxDisplayTopLevel() const;
    // The value reaches the source only if it differs from the one held there. The notice then
    // comes from the source, so raising it here as well would announce the change twice.
    void SetAuxDisplayTopLevel(int value);
    int AuxDisplayBottomLevel() const;
    void SetAuxDisplayBottomLevel(int value);
    int AuxDisplaySpectrumAveraging() const;
    void SetAuxDisplaySpectrumAveraging(int value);
    int AuxDisplayWaterfallAveraging() const;
    void SetAuxDisplayWaterfallAveraging(int value);
    int AuxDisplayWaterfallGain() const;
    void SetAuxDisplayWaterfallGain(int value);
    int AuxDisplayWaterfallContrast() const;
    void SetAuxDisplayWaterfallContrast(int value);
    double AuxDisplaySpectrumViewHeight() const;
    void SetAuxDisplaySpectrumViewHeight(double value);
    double AuxDisplayWidth() const;
    // Fractions are kept: a laid-out width of 300.6 arrives at the source as 300.6.
    void SetAuxDisplayWidth(double value);
    bool AuxDisplayPrefilterEnable() const;
    void SetAuxDisplayPrefilterEnable(bool value);
    bool FillSpectrum() const;
    bool FrequencyTicks() const;
    QString WaterfallPaletteKey() const;
    QString SpectrumGradientKey() const;
    int Demodulator() const;
    double DemodSampleRate() const;
    // The edges are signed offsets in Hz from the tuned frequency, so an LSB passband has a
    // negative lower edge and an upper edge of 0.
    qint64 SelectionFilterLower() const;
    void SetSelectionFilterLower(qint64 value);
    qint64 SelectionFilterUpper() const;
    void SetSelectionFilterUpper(qint64 value);
    int FilterBandwidth() const;
    void SetFilterBandwidth(int value);
    bool NarrowbandNoiseBlankerEnable() const;
    void SetNarrowbandNoiseBlankerEnable(bool value);
    int NarrowbandNoiseBlankerThreshold() const;
    void SetNarrowbandNoiseBlankerThreshold(int value);

    // The position of the first table entry of that size; 0 for a size the table lacks.
    static int FftSizeToIndex(int64_t size);
    // The zoom step as a share of the deepest step: "53.3%" in the current locale.
    static QString ZoomPercentage(uint32_t step);

    // Only asks: from step 3 it emits OnZoomChanged(4) and AuxDisplayViewZoom stays 3 until the
    // view writes 4 back. At step 15 it emits nothing.
    Q_INVOKABLE void ZoomIn();
    // The counterpart of ZoomIn, with its stop at step 0.
    Q_INVOKABLE void ZoomOut();
    // The user dragged a passband edge to this frequency (Hz from the tuned frequency).
    Q_INVOKABLE void SelectionFilterLowerChanged(qint64 frequency);
    // The demodulator decides what a drag does. AM and CW mirror it, so 5000 gives -5000 to 5000
    // and a bandwidth of 10000; USB moves the upper edge alone; LSB ignores it, as its upper edge
    // is fixed. For the lower edge, LSB and USB swap roles. An AM drag beyond half the channel
    // rate changes nothing.
    Q_INVOKABLE void SelectionFilterUpperChanged(qint64 frequency);
    // The id is an output. It is overwritten even on failure: without a source the call returns
    // false and sets it to 0. ActiveNotches is announced in that case too, so the view redraws
    // what the model really holds.
    bool InsertNotch(int64_t offset, uint32_t bandwidth, int32_t& id);
    // Removing the last notch while it is selected leaves the selection at 0. Without a source
    // nothing is removed, but ActiveNotches is still announced.
    void RemoveNotch(int32_t id);
    void SetNotchBandwidth(uint32_t id, uint32_t bandwidth);
    // The offset is signed, in Hz from the tuned frequency, and may lie on either side of it.
    void SetNotchOffset(uint32_t id, int64_t offset);

    // The table entries for a key; null for a key the tables lack (the control keeps its own).
    const WaterfallPaletteTable* GetWaterfallPalette(const std::string& key) const;
    // The view copies the stops during the call and keeps no pointer to the gradient.
    const SpectrumGradient* GetSpectrumGradient(const std::string& key) const;

    // Subscribe returns a token, and the same token must be given to Unsubscribe. The span points
    // into the raiser's own buffer, not into a copy, so a handler has to use or copy the bytes
    // before it returns.
    AuxFftAvailableEvent& OnAuxFftAvailable() { return onAuxFftAvailable_; }

    // These module callbacks are empty because the pane gets its rows and property changes through
    // the router instead.
    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    // Wires the model to the host's router. A source may already be selected at that moment, so
    // the pane can be given its host after receivers have registered.
    void SetModuleController(IModuleController* value) override;
    std::string Name() const override { return "AuxSpectrum"; }

signals:
    // Asks the view to show this zoom step; the step the view applies comes back as
    // AuxDisplayViewZoom.
    void OnZoomChanged(int zoom);

    void FftSizeIndexChanged();
    void FftWindowIndexChanged();
    void FilterTypeChanged();
    void AsymmetricFilterEnableChanged();
    void AuxDisplayNotchEditEnableChanged();
    void SelectedNotchChanged();
    void StartedChanged();
    void SupportsAuxDisplayFftChanged();
    void SourceDisplayNameChanged();
    void ActiveNotchesChanged();
    void AuxDisplayViewZoomChanged();
    void AuxDisplayZoomPercentageChanged();
    void AuxDisplayFftSizeChanged();
    void AuxDisplayFftWindowChanged();
    void AuxDisplayFftRateChanged();
    void AuxDisplayTopLevelChanged();
    void AuxDisplayBottomLevelChanged();
    void AuxDisplaySpectrumAveragingChanged();
    void AuxDisplayWaterfallAveragingChanged();
    void AuxDisplayWaterfallGainChanged();
    void AuxDisplayWaterfallContrastChanged();
    void AuxDisplaySpectrumViewHeightChanged();
    void AuxDisplayWidthChanged();
    void AuxDisplayPrefilterEnableChanged();
    void FillSpectrumChanged();
    void FrequencyTicksChanged();
    void WaterfallPaletteKeyChanged();
    void SpectrumGradientKeyChanged();
    void DemodulatorChanged();
    void DemodSampleRateChanged();
    // The edge signals carry "Value" in their names because SelectionFilterLowerChanged and
    // SelectionFilterUpperChanged are already the invokables that take a user's drag.
    void SelectionFilterLowerValueChanged();
    void SelectionFilterUpperValueChanged();
    void FilterBandwidthChanged();
    void NarrowbandNoiseBlankerEnableChanged();
    void NarrowbandNoiseBlankerThresholdChanged();

private:
    bool HasSource() const;
    void UpdateDisplayRouter();
    void UpdateAuxFftSize(int index);
    void UpdateAuxFftWindow(int index);
    // A switch of source announces a fixed set of nine properties in a fixed order; the tests
    // compare the whole list, so adding a name here means changing them too.
    void DisplayRouter_SelectedSourceChanged();
    // Notches farther out than half the new channel rate are removed. At 48000 those at -24000 and
    // 24000 stay and one at 24001 goes. If the selected notch was removed, the selection moves to
    // the first one left.
    void DisplayRouter_DemodSampleRateChanged();
    void RadioDeviceController_PropertyChanged(const std::string& name);
    // Writes both edges and the bandwidth they span, keeping the passband's centre.
    void MirrorEdges(int64_t lower, int64_t upper);
    // The bandwidth is the distance between the edges: -4000 and 4000 give 8000, 0 and 3000 give
    // 3000.
    void UpdateBandwidth(int64_t lower, int64_t upper);

    // Null until SetModuleController has run, as is the router below.
    IModuleController* moduleController_ = nullptr;
    IDisplayRouterController* router_ = nullptr;
    // Must agree with FftSizes: position 6 is 65536.
    int fftSizeIndex_ = 6;
    int fftWindowIndex_ = 0;
    int filterType_ = 3;
    bool asymmetricFilterEnable_ = false;
    bool notchEditEnable_ = false;
    int selectedNotch_ = 0;
    Command* zoomInCommand_ = nullptr;
    Command* zoomOutCommand_ = nullptr;
    AuxFftAvailableEvent onAuxFftAvailable_;
    // The router outlives the pane in the program; a test's may not, so the pane leaves it.
    uint64_t selectedToken_ = 0;
    // Each subscription has its own token, because an event is left by the token it handed out.
    uint64_t sampleRateToken_ = 0;
    uint64_t rowToken_ = 0;
    uint64_t propertyToken_ = 0;
};

// From now on the "Aux SP" pane holds this model, shown by its view.
void RegisterAuxSpectrumModule();
