// The spectrum's bindable properties. Each acts only when the value differs; those the trace or
// its overlays show redraw, the rest (step settings, filter and centre-line visibility, statistics
// position, FFT size) show at the next redraw, as a rule the next row of bins.
#include "PropertyChange.h"
#include "Spectrum.h"
#include "Veltrix.Shared/SaturatingCast.h"

QString Spectrum::plotSpectrumGradientKey() const {
    return _plotGradientKey;
}

// The gradient request follows a real change of key; setting the current key again asks the host
// for nothing.
void Spectrum::setPlotSpectrumGradientKey(const QString& value) {
    if (SetProperty(*this, _plotGradientKey, value, &Spectrum::plotSpectrumGradientKeyChanged)) {
        emit OnRequestSpectrumGradient(value);
    }
}

// GetMainFilterCoordinates uses the two cursor frequencies for the INDEPENDENT filter. The other
// shapes take their edges from the tuned frequency and the bandwidth.
qint64 Spectrum::plotCursorLowerFrequency() const {
    return _view.cursorLowerFrequency;
}

void Spectrum::setPlotCursorLowerFrequency(qint64 value) {
    SetProperty(*this, _view.cursorLowerFrequency, value, &Spectrum::plotCursorLowerFrequencyChanged,
                &Spectrum::Redraw);
}

qint64 Spectrum::plotCursorUpperFrequency() const {
    return _view.cursorUpperFrequency;
}

void Spectrum::setPlotCursorUpperFrequency(qint64 value) {
    SetProperty(*this, _view.cursorUpperFrequency, value, &Spectrum::plotCursorUpperFrequencyChanged,
                &Spectrum::Redraw);
}

double Spectrum::plotSpan() const {
    return _plotSpanValue;
}

// The comparison is with the double kept as it was set, not with _view.span, which holds whole
// numbers and would make a fractional span look new on each set.
void Spectrum::setPlotSpan(double value) {
    if (value != _plotSpanValue) {
        SetPlotSpan(value);
    }
}

qint64 Spectrum::plotCenterFrequency() const {
    return _view.centerFrequency;
}

// A host that writes back the value it has just been told of stops at this comparison, so a
// two-way binding settles.
void Spectrum::setPlotCenterFrequency(qint64 value) {
    if (value != _view.centerFrequency) {
        SetPlotCenterFrequency(value);
    }
}

qint64 Spectrum::plotFrequency() const {
    return _view.frequency;
}

void Spectrum::setPlotFrequency(qint64 value) {
    if (value != _view.frequency) {
        SetPlotFrequency(value);
    }
}

// This is the bandwidth as set. The passband on screen can be wider, since
// GetMainFilterCoordinates uses at least filterBandwidthMin.
int Spectrum::plotFilterBandwidth() const {
    return _view.filterBandwidth;
}

void Spectrum::setPlotFilterBandwidth(int value) {
    if (value != _view.filterBandwidth) {
        SetPlotMainFilterBandwidth(value);
    }
}

int Spectrum::plotFilterType() const {
    return static_cast<int>(_view.filterType);
}

// The plain integer is compared before any cast to the enum, so a number outside 0 to 3 counts as
// a change and is handed on to SetPlotMainFilterType.
void Spectrum::setPlotFilterType(int value) {
    if (value != static_cast<int>(_view.filterType)) {
        SetPlotMainFilterType(value);
    }
}

double Spectrum::plotStepSize() const {
    return _view.frequencyStep;
}

void Spectrum::setPlotStepSize(double value) {
    if (value != _view.frequencyStep) {
        SetPlotFrequencyStep(value);
    }
}

bool Spectrum::plotStepEnabled() const {
    return _view.stepEnabled;
}

// SnapToStep reads this flag on each call and needs it together with snapToStepEnabled; with
// either one off, frequencies pass through unrounded.
void Spectrum::setPlotStepEnabled(bool value) {
    SetProperty(*this, _view.stepEnabled, value, &Spectrum::plotStepEnabledChanged);
}

bool Spectrum::plotStepSnapEnabled() const {
    return _view.snapToStepEnabled;
}

void Spectrum::setPlotStepSnapEnabled(bool value) {
    SetProperty(*this, _view.snapToStepEnabled, value, &Spectrum::plotStepSnapEnabledChanged);
}

// The view keeps levels as float. The cast cuts toward zero, so a level of -24.7 would read as
// -24.
int Spectrum::plotTopLevel() const {
    return static_cast<int>(_view.topLevel);
}

void Spectrum::setPlotTopLevel(int value) {
    SetProperty(*this, _view.topLevel, value, &Spectrum::plotTopLevelChanged, &Spectrum::Redraw);
}

int Spectrum::plotBottomLevel() const {
    return static_cast<int>(_view.bottomLevel);
}

// Top and bottom are set one at a time, so the range can be empty or inverted in between.
// HasLevelScale then reports false and the level conversions return fixed values until the top is
// above the bottom again.
void Spectrum::setPlotBottomLevel(int value) {
    SetProperty(*this, _view.bottomLevel, value, &Spectrum::plotBottomLevelChanged, &Spectrum::Redraw);
}

int Spectrum::plotZoomLevel() const {
    return _view.zoom;
}

// No comparison is made here because the value is not yet clamped: with the zoom at 15, a request
// for 20 would look like a change, while SpectrumView::SetZoom clamps it to 15 and reports none.
void Spectrum::setPlotZoomLevel(int value) {
    SetPlotZoom(value);
}

uint Spectrum::plotAveraging() const {
    return _plotAveragingPercent;
}

void Spectrum::setPlotAveraging(uint value) {
    if (value != _plotAveragingPercent) {
        SetAveragingConstant(value);
    }
}

uint Spectrum::plotFftSize() const {
    return _plotFftSize;
}

void Spectrum::setPlotFftSize(uint value) {
    SetProperty(*this, _plotFftSize, value, &Spectrum::plotFftSizeChanged);
}

bool Spectrum::plotShowFilter() const {
    return _view.showMainFilter;
}

void Spectrum::setPlotShowFilter(bool value) {
    SetProperty(*this, _view.showMainFilter, value, &Spectrum::plotShowFilterChanged);
}

bool Spectrum::plotShowCenterLine() const {
    return _plotShowMainFilterCenterLine;
}

void Spectrum::setPlotShowCenterLine(bool value) {
    SetProperty(*this, _plotShowMainFilterCenterLine, value, &Spectrum::plotShowCenterLineChanged);
}

bool Spectrum::plotShowFrequencyTicks() const {
    return _plotShowFrequencyTicks;
}

void Spectrum::setPlotShowFrequencyTicks(bool value) {
    SetProperty(*this, _plotShowFrequencyTicks, value, &Spectrum::plotShowFrequencyTicksChanged,
                &Spectrum::Redraw);
}

bool Spectrum::plotShowStats() const {
    return _plotShowStats;
}

void Spectrum::setPlotShowStats(bool value) {
    SetProperty(*this, _plotShowStats, value, &Spectrum::plotShowStatsChanged, &Spectrum::Redraw);
}

int Spectrum::plotStatsPosition() const {
    return static_cast<int>(_plotStatsPosition);
}

// Zero means Top and any other number Bottom. The value is reduced to the enum before the
// comparison, so going from 1 to 7 is no change and reads back as 1.
void Spectrum::setPlotStatsPosition(int value) {
    const auto position = value == 0 ? SpectrumStatsPosition::Top : SpectrumStatsPosition::Bottom;
    SetProperty(*this, _plotStatsPosition, position, &Spectrum::plotStatsPositionChanged);
}

// QString is implicitly shared, so returning it by value copies no text, and a caller that edits
// its copy leaves the stored label alone.
QString Spectrum::plotAxisLabel() const {
    return _plotAxisLabel;
}

void Spectrum::setPlotAxisLabel(const QString& value) {
    SetProperty(*this, _plotAxisLabel, value, &Spectrum::plotAxisLabelChanged, &Spectrum::Redraw);
}

// The switch and the threshold are stored apart, so turning the squelch line off keeps its level
// for the next time it is turned on.
bool Spectrum::plotEnableSquelchThreshold() const {
    return _plotEnableSquelchThreshold;
}

void Spectrum::setPlotEnableSquelchThreshold(bool value) {
    SetProperty(*this, _plotEnableSquelchThreshold, value, &Spectrum::plotEnableSquelchThresholdChanged,
                &Spectrum::Redraw);
}

float Spectrum::plotSquelchThreshold() const {
    return _plotSquelchThreshold;
}

void Spectrum::setPlotSquelchThreshold(float value) {
    SetProperty(*this, _plotSquelchThreshold, value, &Spectrum::plotSquelchThresholdChanged,
                &Spectrum::Redraw);
}

// The frame's switch, start, end and label are independent values, and no order between start and
// end is checked here. A host that moves both edges passes through a state in which just one of
// them has moved.
bool Spectrum::plotEnableBandFrame() const {
    return _plotEnableBandFrame;
}

void Spectrum::setPlotEnableBandFrame(bool value) {
    SetProperty(*this, _plotEnableBandFrame, value, &Spectrum::plotEnableBandFrameChanged, &Spectrum::Redraw);
}

quint64 Spectrum::plotBandFrameStart() const {
    return _plotBandFrameStart;
}

void Spectrum::setPlotBandFrameStart(quint64 value) {
    SetProperty(*this, _plotBandFrameStart, value, &Spectrum::plotBandFrameStartChanged, &Spectrum::Redraw);
}

quint64 Spectrum::plotBandFrameEnd() const {
    return _plotBandFrameEnd;
}

void Spectrum::setPlotBandFrameEnd(quint64 value) {
    SetProperty(*this, _plotBandFrameEnd, value, &Spectrum::plotBandFrameEndChanged, &Spectrum::Redraw);
}

QString Spectrum::plotBandFrameLabel() const {
    return _plotBandFrameLabel;
}

void Spectrum::setPlotBandFrameLabel(const QString& value) {
    SetProperty(*this, _plotBandFrameLabel, value, &Spectrum::plotBandFrameLabelChanged, &Spectrum::Redraw);
}

bool Spectrum::plotEnableLabel() const {
    return _plotEnableLabel;
}

void Spectrum::setPlotEnableLabel(bool value) {
    SetProperty(*this, _plotEnableLabel, value, &Spectrum::plotEnableLabelChanged, &Spectrum::Redraw);
}

QString Spectrum::plotLabel() const {
    return _plotLabel;
}

void Spectrum::setPlotLabel(const QString& value) {
    SetProperty(*this, _plotLabel, value, &Spectrum::plotLabelChanged, &Spectrum::Redraw);
}

// The flag lives in _view, the state that drawing and pointer input share, so no second copy has
// to be kept in step.
bool Spectrum::plotEnableNotchEdit() const {
    return _view.notchEditEnabled;
}

void Spectrum::setPlotEnableNotchEdit(bool value) {
    SetProperty(*this, _view.notchEditEnabled, value, &Spectrum::plotEnableNotchEditChanged,
                &Spectrum::Redraw);
}

// Returns a full copy of the map. An edit to a notch in that copy reaches the view when the map is
// handed back through the setter.
SpectrumNotchMap Spectrum::plotActiveNotches() const {
    return _view.notches;
}

// The whole map is replaced, so a notch absent from the new one is gone. The selected id is left
// as it is, since it is a separate property.
void Spectrum::setPlotActiveNotches(const SpectrumNotchMap& value) {
    // The host may hand back the same map after editing it, so every set counts.
    _view.notches = value;
    // The signal goes out on equal maps too, so a directly connected handler that sets the map
    // again would call itself without end.
    emit plotActiveNotchesChanged();
    Redraw();
}

uint Spectrum::plotSelectedNotch() const {
    return _view.selectedNotch;
}

// An id of 0 selects nothing. The id is not looked up in the notch map, so the selection may be
// set before the map that contains it.
void Spectrum::setPlotSelectedNotch(uint value) {
    SetProperty(*this, _view.selectedNotch, value, &Spectrum::plotSelectedNotchChanged, &Spectrum::Redraw);
}

bool Spectrum::plotPeakHoldEnabled() const {
    return _plotPeakHoldEnabled;
}

void Spectrum::setPlotPeakHoldEnabled(bool value) {
    // The bins start or stop holding peaks before the redraw shows the change.
    if (value != _plotPeakHoldEnabled) {
        _bins.SetPeakHoldEnabled(value);
    }
    // SetProperty stores the new value, so it has to come after the test above; once stored, the
    // value would no longer differ and _bins would not be told.
    SetProperty(*this, _plotPeakHoldEnabled, value, &Spectrum::plotPeakHoldEnabledChanged, &Spectrum::Redraw);
}

bool Spectrum::plotDrawLeftAxis() const {
    return _plotDrawLeftAxis;
}

void Spectrum::setPlotDrawLeftAxis(bool value) {
    SetProperty(*this, _plotDrawLeftAxis, value, &Spectrum::plotDrawLeftAxisChanged, &Spectrum::Redraw);
}

bool Spectrum::plotDrawRightAxis() const {
    return _plotDrawRightAxis;
}

void Spectrum::setPlotDrawRightAxis(bool value) {
    SetProperty(*this, _plotDrawRightAxis, value, &Spectrum::plotDrawRightAxisChanged, &Spectrum::Redraw);
}

QString Spectrum::plotStationIdentifier() const {
    return _plotStationIdentifier;
}

void Spectrum::setPlotStationIdentifier(const QString& value) {
    SetProperty(*this, _plotStationIdentifier, value, &Spectrum::plotStationIdentifierChanged,
                &Spectrum::Redraw);
}

bool Spectrum::plotDrawStationIdentifier() const {
    return _plotDrawStationIdentifier;
}

void Spectrum::setPlotDrawStationIdentifier(bool value) {
    SetProperty(*this, _plotDrawStationIdentifier, value, &Spectrum::plotDrawStationIdentifierChanged,
                &Spectrum::Redraw);
}

QRectF Spectrum::plotIdentifierKeepOut() const {
    return _plotIdentifierKeepOut;
}

void Spectrum::setPlotIdentifierKeepOut(const QRectF& value) {
    SetProperty(*this, _plotIdentifierKeepOut, value, &Spectrum::plotIdentifierKeepOutChanged,
                &Spectrum::Redraw);
}

bool Spectrum::plotFillSpectrum() const {
    return _plotFillSpectrum;
}

void Spectrum::setPlotFillSpectrum(bool value) {
    SetProperty(*this, _plotFillSpectrum, value, &Spectrum::plotFillSpectrumChanged, &Spectrum::Redraw);
}

bool Spectrum::plotPeakDetection() const {
    return _plotPeakDetectionEnabled;
}

void Spectrum::setPlotPeakDetection(bool value) {
    // Switching detection on starts both peak lists afresh, before the redraw.
    if (value && !_plotPeakDetectionEnabled) {
        // Lingering peaks carry a count per column. Lists left from before the switch-off would
        // let a peak found in the same column continue with a count it earned before the pause.
        _peaks.Clear();
    }
    SetProperty(*this, _plotPeakDetectionEnabled, value, &Spectrum::plotPeakDetectionChanged,
                &Spectrum::Redraw);
}

// The threshold is held as a fraction and shown as a percentage: 50 is stored as 0.5 and reads
// back as 50.
uint Spectrum::plotPeakDetectionThreshold() const {
    return static_cast<uint>(TruncateSaturating<int32_t>(_plotPeakDetectionThreshold * 100.0f));
}

// The percentage has no upper limit here. At 100 the fraction is 1, and a Detect call given that
// finds nothing, because no bin of a non-negative row exceeds the mean by more than the row's
// maximum.
void Spectrum::setPlotPeakDetectionThreshold(uint value) {
    SetProperty(*this, _plotPeakDetectionThreshold, static_cast<float>(value) / 100.0f,
                &Spectrum::plotPeakDetectionThresholdChanged, &Spectrum::Redraw);
}
