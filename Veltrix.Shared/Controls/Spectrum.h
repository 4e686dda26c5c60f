/*
 * Declares a QML item that draws a row of signal levels as a trace over a cached background and
 * turns mouse, wheel and key input into signals. A row enters through OnBinsReady on the caller's
 * thread, merges with others that arrive before the next redraw, and is drawn in paint. Settings
 * enter through property setters or the capitalised C++ setters, and SpectrumView, SpectrumBins,
 * SpectrumPeakDetector, SpectrumFrequencyAxis and SpectrumInteraction are held as parts of the
 * item. BackgroundKey records what the cached image was drawn from, so a change to the background
 * drawing usually needs a matching change to that struct.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtCore/QRectF>
#include <QtGui/QBrush>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QGradient>
#include <QtGui/QImage>
#include <QtGui/QPen>
#include <QtQuick/QQuickPaintedItem>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "CoalescedUpdate.h"
#include "SpectrumBins.h"
#include "SpectrumFrequencyAxis.h"
#include "SpectrumInteraction.h"
#include "SpectrumPeakDetector.h"
#include "SpectrumTypes.h"
#include "SpectrumView.h"

// Lets a QVariant carry the notch map, which the plotActiveNotches property relies on. The macro
// has to stand outside any namespace and ahead of the first use that needs the type's meta-type
// id.
Q_DECLARE_METATYPE(SpectrumNotchMap)

// The spectrum trace with level grid, frequency axis, filter, notches, band frame, peaks,
// statistics and tracking cursor. Rows of display bins come from any thread through OnBinsReady;
// pointer, wheel and keys become the On... signals, and the host writes the new values back.
//
// Properties act only when the value differs. The background (grid, frequency axis, band frame)
// is drawn into a cached image that is redrawn only when what it shows changes, so a row of bins
// costs the trace and the overlays alone.
class Spectrum : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString plotSpectrumGradientKey READ plotSpectrumGradientKey WRITE setPlotSpectrumGradientKey
                   NOTIFY plotSpectrumGradientKeyChanged)
    Q_PROPERTY(qint64 plotCursorLowerFrequency READ plotCursorLowerFrequency WRITE setPlotCursorLowerFrequency
                   NOTIFY plotCursorLowerFrequencyChanged)
    Q_PROPERTY(qint64 plotCursorUpperFrequency READ plotCursorUpperFrequency WRITE setPlotCursorUpperFrequency
                   NOTIFY plotCursorUpperFrequencyChanged)
    Q_PROPERTY(double plotSpan READ plotSpan WRITE setPlotSpan NOTIFY plotSpanChanged)
    Q_PROPERTY(qint64 plotCenterFrequency READ plotCenterFrequency WRITE setPlotCenterFrequency NOTIFY
                   plotCenterFrequencyChanged)
    Q_PROPERTY(qint64 plotFrequency READ plotFrequency WRITE setPlotFrequency NOTIFY plotFrequencyChanged)
    Q_PROPERTY(int plotFilterBandwidth READ plotFilterBandwidth WRITE setPlotFilterBandwidth NOTIFY
                   plotFilterBandwidthChanged)
    Q_PROPERTY(int plotFilterType READ plotFilterType WRITE setPlotFilterType NOTIFY plotFilterTypeChanged)
    Q_PROPERTY(double plotStepSize READ plotStepSize WRITE setPlotStepSize NOTIFY plotStepSizeChanged)
    Q_PROPERTY(
        bool plotStepEnabled READ plotStepEnabled WRITE setPlotStepEnabled NOTIFY plotStepEnabledChanged)
    Q_PROPERTY(bool plotStepSnapEnabled READ plotStepSnapEnabled WRITE setPlotStepSnapEnabled NOTIFY
                   plotStepSnapEnabledChanged)
    Q_PROPERTY(int plotTopLevel READ plotTopLevel WRITE setPlotTopLevel NOTIFY plotTopLevelChanged)
    Q_PROPERTY(
        int plotBottomLevel READ plotBottomLevel WRITE setPlotBottomLevel NOTIFY plotBottomLevelChanged)
    Q_PROPERTY(int plotZoomLevel READ plotZoomLevel WRITE setPlotZoomLevel NOTIFY plotZoomLevelChanged)
    Q_PROPERTY(uint plotAveraging READ plotAveraging WRITE setPlotAveraging NOTIFY plotAveragingChanged)
    Q_PROPERTY(uint plotFftSize READ plotFftSize WRITE setPlotFftSize NOTIFY plotFftSizeChanged)
    Q_PROPERTY(bool plotShowFilter READ plotShowFilter WRITE setPlotShowFilter NOTIFY plotShowFilterChanged)
    Q_PROPERTY(bool plotShowCenterLine READ plotShowCenterLine WRITE setPlotShowCenterLine NOTIFY
                   plotShowCenterLineChanged)
    Q_PROPERTY(bool plotShowFrequencyTicks READ plotShowFrequencyTicks WRITE setPlotShowFrequencyTicks NOTIFY
                   plotShowFrequencyTicksChanged)
    Q_PROPERTY(bool plotShowStats READ plotShowStats WRITE setPlotShowStats NOTIFY plotShowStatsChanged)
    Q_PROPERTY(int plotStatsPosition READ plotStatsPosition WRITE setPlotStatsPosition NOTIFY
                   plotStatsPositionChanged)
    Q_PROPERTY(QString plotAxisLabel READ plotAxisLabel WRITE setPlotAxisLabel NOTIFY plotAxisLabelChanged)
    Q_PROPERTY(bool plotEnableSquelchThreshold READ plotEnableSquelchThreshold WRITE
                   setPlotEnableSquelchThreshold NOTIFY plotEnableSquelchThresholdChanged)
    Q_PROPERTY(float plotSquelchThreshold READ plotSquelchThreshold WRITE setPlotSquelchThreshold NOTIFY
                   plotSquelchThresholdChanged)
    Q_PROPERTY(bool plotEnableBandFrame READ plotEnableBandFrame WRITE setPlotEnableBandFrame NOTIFY
                   plotEnableBandFrameChanged)
    Q_PROPERTY(quint64 plotBandFrameStart READ plotBandFrameStart WRITE setPlotBandFrameStart NOTIFY
                   plotBandFrameStartChanged)
    Q_PROPERTY(quint64 plotBandFrameEnd READ plotBandFrameEnd WRITE setPlotBandFrameEnd NOTIFY
                   plotBandFrameEndChanged)
    Q_PROPERTY(QString plotBandFrameLabel READ plotBandFrameLabel WRITE setPlotBandFrameLabel NOTIFY
                   plotBandFrameLabelChanged)
    Q_PROPERTY(
        bool plotEnableLabel READ plotEnableLabel WRITE setPlotEnableLabel NOTIFY plotEnableLabelChanged)
    Q_PROPERTY(QString plotLabel READ plotLabel WRITE setPlotLabel NOTIFY plotLabelChanged)
    Q_PROPERTY(bool plotEnableNotchEdit READ plotEnableNotchEdit WRITE setPlotEnableNotchEdit NOTIFY
                   plotEnableNotchEditChanged)
    Q_PROPERTY(SpectrumNotchMap plotActiveNotches READ plotActiveNotches WRITE setPlotActiveNotches NOTIFY
                   plotActiveNotchesChanged)
    Q_PROPERTY(uint plotSelectedNotch READ plotSelectedNotch WRITE setPlotSelectedNotch NOTIFY
                   plotSelectedNotchChanged)
    Q_PROPERTY(bool plotPeakHoldEnabled READ plotPeakHoldEnabled WRITE setPlotPeakHoldEnabled NOTIFY
                   plotPeakHoldEnabledChanged)
    Q_PROPERTY(
        bool plotDrawLeftAxis READ plotDrawLeftAxis WRITE setPlotDrawLeftAxis NOTIFY plotDrawLeftAxisChanged)
    Q_PROPERTY(bool plotDrawRightAxis READ plotDrawRightAxis WRITE setPlotDrawRightAxis NOTIFY
                   plotDrawRightAxisChanged)
    Q_PROPERTY(QString plotStationIdentifier READ plotStationIdentifier WRITE setPlotStationIdentifier NOTIFY
                   plotStationIdentifierChanged)
    Q_PROPERTY(bool plotDrawStationIdentifier READ plotDrawStationIdentifier WRITE
                   setPlotDrawStationIdentifier NOTIFY plotDrawStationIdentifierChanged)
    // Where something laid over the spectrum (the work area's badges) must stay readable, in the
    // spectrum's own coordinates; empty when nothing is there.
    Q_PROPERTY(QRectF plotIdentifierKeepOut READ plotIdentifierKeepOut WRITE setPlotIdentifierKeepOut NOTIFY
                   plotIdentifierKeepOutChanged)
    Q_PROPERTY(
        bool plotFillSpectrum READ plotFillSpectrum WRITE setPlotFillSpectrum NOTIFY plotFillSpectrumChanged)
    Q_PROPERTY(bool plotPeakDetection READ plotPeakDetection WRITE setPlotPeakDetection NOTIFY
                   plotPeakDetectionChanged)
    Q_PROPERTY(uint plotPeakDetectionThreshold READ plotPeakDetectionThreshold WRITE
                   setPlotPeakDetectionThreshold NOTIFY plotPeakDetectionThresholdChanged)

public:
    static constexpr int SpectrumStatsMinimumHeight = 160;
    static constexpr int SpectrumFilterExcess = 10;
    static constexpr float SpectrumMinimumRange = -160.0f;
    // Taken from SpectrumView instead of being written out again, so that drawing code and the
    // view's geometry cannot drift apart on the height of the margin.
    static constexpr int SpectrumBottomMargin = SpectrumView::BottomMargin;
    static constexpr int SpectrumOffset = 10;
    // The largest value a row byte can hold, which stands for the top level. Dividing a byte by it
    // gives the height as a share of the level range: 51 / 255 = 0.2, one fifth of the way up from
    // the bottom level.
    static constexpr float SpectrumBinScale = 255.0f;
    static constexpr uint64_t SpectrumDefaultSpan = 2000000;
    static constexpr int SpectrumDefaultMinBandwidth = 10;
    static constexpr double SpectrumDefaultFontSize = 12.0;
    static constexpr double SpectrumFrequencyMarkerFontSize = 12.0;
    // Matches the initial _plotAveragingPercent of 55 in the sense that 1 - 55 / 100 = 0.45. When
    // one of the two defaults changes, check the other.
    static constexpr float SpectrumDefaultAveraging = 0.45f;
    static constexpr int SpectrumStatsRightMargin = 60;
    static constexpr int SpectrumNotchFlagWidth = 30;
    static constexpr int SpectrumNotchFlagHeight = 12;
    static constexpr int32_t PeakDetectionLingerTime = 20;

    // The parent becomes both the visual parent and the QObject parent, so a parent that is
    // destroyed deletes this item too.
    explicit Spectrum(QQuickItem* parent = nullptr);
    // Defined out of line because InputRequests is only forward declared here, and unique_ptr
    // needs the complete type to delete it. Defaulting the destructor in the header would stop
    // other files from compiling. Threads that call OnBinsReady must have finished before it runs.
    ~Spectrum() override;

    // One row of display bins (one byte per pixel column, 0 at the bottom level and 255 at the
    // top). Callable from any thread; rows that arrive faster than the screen draws merge.
    void OnBinsReady(std::span<const uint8_t> row);

    // Q_INVOKABLE makes this callable from QML by name. The capitalised setters further down lack
    // the macro and are reachable from C++ alone.
    Q_INVOKABLE void SetPlotZoom(int level);
    // Shows the window the pane's other display shows (its offset from the centre), so that both
    // displays and the engine's rows keep one window; raises nothing.
    void AdoptViewOffset(qint64 offset);
    // The fill of the trace: colour stops (offset 0..1 from the top of the plot) and the outline
    // colour as RGBA (R in bits 24-31, A in 0-7). Takes effect at the next redraw.
    void SetPlotGradient(const QGradientStops& stops, quint32 outlineRgba);

    // These names differ from the property setters by case alone: SetPlotFrequency and
    // setPlotFrequency are two separate members, and so are the pairs for centre frequency and
    // span. A slip in the first letter still compiles, so check which one a call means.
    void SetPlotFrequency(qint64 frequency);
    void SetPlotCenterFrequency(qint64 frequency);
    void SetPlotSpan(double span);
    void SetPlotMainFilterBandwidth(int bandwidth);
    void SetPlotMainFilterType(int type);
    void SetPlotFrequencyStepEnable(bool on);
    void SetPlotSnapToStepEnable(bool on);
    void SetPlotFrequencyStep(double step);
    // Takes a whole percentage, as plotAveraging does, whereas SpectrumDefaultAveraging is a
    // fraction. A fraction such as 0.45 passed here would be cut to 0 on conversion to uint.
    void SetAveragingConstant(uint percent);

    // These accessors hand out references to state the item owns, so a caller must not keep them
    // beyond the item's life. Interaction dereferences its pointer without a check, which requires
    // _interaction to be set from construction onwards.
    const SpectrumView& View() const { return _view; }
    const SpectrumInteraction& Interaction() const { return *_interaction; }
    const SpectrumPeakDetector& PeakDetector() const { return _peaks; }

    // Run by the scene graph after an update request, possibly on the render thread. The GUI
    // thread is held meanwhile, so values written by the property setters stay still during
    // painting, but that pause does not cover other threads calling OnBinsReady. Avoid creating
    // QObjects, starting timers or emitting signals from here, because they would belong to the
    // render thread.
    void paint(QPainter* painter) override;

    // Ignoring equal values is what lets the host write back what an On... signal reported. A
    // write of the value already held ends in the setter, so a two-way binding comes to rest
    // instead of circling.
    QString plotSpectrumGradientKey() const;
    void setPlotSpectrumGradientKey(const QString& value);
    // The cursor limits have no field of their own in this class, and neither do the centre
    // frequency, filter, step, level, zoom and notch properties. Look for their state in the
    // member objects, not among the _plot... fields.
    qint64 plotCursorLowerFrequency() const;
    void setPlotCursorLowerFrequency(qint64 value);
    qint64 plotCursorUpperFrequency() const;
    void setPlotCursorUpperFrequency(qint64 value);
    double plotSpan() const;
    void setPlotSpan(double value);
    qint64 plotCenterFrequency() const;
    void setPlotCenterFrequency(qint64 value);
    qint64 plotFrequency() const;
    void setPlotFrequency(qint64 value);
    int plotFilterBandwidth() const;
    void setPlotFilterBandwidth(int value);
    int plotFilterType() const;
    void setPlotFilterType(int value);
    double plotStepSize() const;
    void setPlotStepSize(double value);
    bool plotStepEnabled() const;
    void setPlotStepEnabled(bool value);
    bool plotStepSnapEnabled() const;
    void setPlotStepSnapEnabled(bool value);
    int plotTopLevel() const;
    void setPlotTopLevel(int value);
    int plotBottomLevel() const;
    void setPlotBottomLevel(int value);
    int plotZoomLevel() const;
    void setPlotZoomLevel(int value);
    uint plotAveraging() const;
    void setPlotAveraging(uint value);
    uint plotFftSize() const;
    void setPlotFftSize(uint value);
    bool plotShowFilter() const;
    void setPlotShowFilter(bool value);
    bool plotShowCenterLine() const;
    void setPlotShowCenterLine(bool value);
    bool plotShowFrequencyTicks() const;
    void setPlotShowFrequencyTicks(bool value);
    bool plotShowStats() const;
    void setPlotShowStats(bool value);
    // QML sees the position as a plain integer, while the field is a SpectrumStatsPosition, so the
    // accessors have to convert between the two.
    int plotStatsPosition() const;
    void setPlotStatsPosition(int value);
    QString plotAxisLabel() const;
    void setPlotAxisLabel(const QString& value);
    bool plotEnableSquelchThreshold() const;
    void setPlotEnableSquelchThreshold(bool value);
    float plotSquelchThreshold() const;
    void setPlotSquelchThreshold(float value);
    bool plotEnableBandFrame() const;
    void setPlotEnableBandFrame(bool value);
    // Unsigned, unlike the other frequencies, so subtract with care: with a start of 200 and an
    // end of 100, end - start wraps to 18446744073709551516 instead of giving -100. Values set
    // from QML pass through a JavaScript number, which is exact for whole numbers up to 2^53.
    quint64 plotBandFrameStart() const;
    void setPlotBandFrameStart(quint64 value);
    quint64 plotBandFrameEnd() const;
    void setPlotBandFrameEnd(quint64 value);
    QString plotBandFrameLabel() const;
    void setPlotBandFrameLabel(const QString& value);
    bool plotEnableLabel() const;
    void setPlotEnableLabel(bool value);
    QString plotLabel() const;
    void setPlotLabel(const QString& value);
    bool plotEnableNotchEdit() const;
    void setPlotEnableNotchEdit(bool value);
    // Returned by value, so editing the result changes a copy. To add, move or remove a notch from
    // outside, pass a complete map to the setter.
    SpectrumNotchMap plotActiveNotches() const;
    void setPlotActiveNotches(const SpectrumNotchMap& value);
    uint plotSelectedNotch() const;
    void setPlotSelectedNotch(uint value);
    bool plotPeakHoldEnabled() const;
    void setPlotPeakHoldEnabled(bool value);
    bool plotDrawLeftAxis() const;
    void setPlotDrawLeftAxis(bool value);
    bool plotDrawRightAxis() const;
    void setPlotDrawRightAxis(bool value);
    QString plotStationIdentifier() const;
    void setPlotStationIdentifier(const QString& value);
    bool plotDrawStationIdentifier() const;
    void setPlotDrawStationIdentifier(bool value);
    QRectF plotIdentifierKeepOut() const;
    void setPlotIdentifierKeepOut(const QRectF& value);
    bool plotFillSpectrum() const;
    void setPlotFillSpectrum(bool value);
    bool plotPeakDetection() const;
    void setPlotPeakDetection(bool value);
    // The property is a whole number while _plotPeakDetectionThreshold is a fraction that starts
    // at 0.4, so the accessors have to convert. Writing 0.4 to the property itself would arrive as
    // 0.
    uint plotPeakDetectionThreshold() const;
    void setPlotPeakDetectionThreshold(uint value);

signals:
    // The change signals carry no value: a binding reacts by calling the getter. A setter
    // therefore has to store the new value before it emits, or the binding would read the old one.
    void plotSpectrumGradientKeyChanged();
    void plotCursorLowerFrequencyChanged();
    void plotCursorUpperFrequencyChanged();
    void plotSpanChanged();
    void plotCenterFrequencyChanged();
    void plotFrequencyChanged();
    void plotFilterBandwidthChanged();
    void plotFilterTypeChanged();
    void plotStepSizeChanged();
    void plotStepEnabledChanged();
    void plotStepSnapEnabledChanged();
    void plotTopLevelChanged();
    void plotBottomLevelChanged();
    void plotZoomLevelChanged();
    void plotAveragingChanged();
    void plotFftSizeChanged();
    void plotShowFilterChanged();
    void plotShowCenterLineChanged();
    void plotShowFrequencyTicksChanged();
    void plotShowStatsChanged();
    void plotStatsPositionChanged();
    void plotAxisLabelChanged();
    void plotEnableSquelchThresholdChanged();
    void plotSquelchThresholdChanged();
    void plotEnableBandFrameChanged();
    void plotBandFrameStartChanged();
    void plotBandFrameEndChanged();
    void plotBandFrameLabelChanged();
    void plotEnableLabelChanged();
    void plotLabelChanged();
    void plotEnableNotchEditChanged();
    void plotActiveNotchesChanged();
    void plotSelectedNotchChanged();
    void plotPeakHoldEnabledChanged();
    void plotDrawLeftAxisChanged();
    void plotDrawRightAxisChanged();
    void plotStationIdentifierChanged();
    void plotDrawStationIdentifierChanged();
    void plotIdentifierKeepOutChanged();
    void plotFillSpectrumChanged();
    void plotPeakDetectionChanged();
    void plotPeakDetectionThresholdChanged();

    void OnFrequencyChanged(qint64 frequency);
    void OnBandwidthChanged(int bandwidth);
    void OnCenterFrequencyChanged(qint64 frequency);
    void OnScaleChanged(qint64 offset, int zoomLevel, float zoomFactor);
    // AdoptViewOffset raises nothing, so a host can hand this offset to the other display without
    // getting it back as a fresh signal and starting an endless exchange.
    void OnDisplayOffsetChanged(qint64 offset);
    void OnAxisDragChanged(bool increase, bool top);
    void OnFilterLowerFrequencyChanged(qint64 frequency);
    void OnFilterUpperFrequencyChanged(qint64 frequency);
    void OnHotKeyPressed(int key);
    // Carries an offset but no id, unlike the signals for an existing notch, because the new notch
    // is not in the map yet. It appears once the host writes a map containing it to
    // plotActiveNotches.
    void OnInsertNotch(qint64 offset);
    void OnNotchOffsetChanged(uint id, qint64 offset);
    void OnRemoveNotch(uint id);
    void OnNotchBandwidthChanged(uint id, uint width);
    void OnSelectedNotchChanged(uint id);
    // Asks for colours by key, since the key alone holds no colour stops. The host answers through
    // SetPlotGradient.
    void OnRequestSpectrumGradient(const QString& key);

protected:
    // An override has to pass the call on to the base class, or anchors and bindings that follow
    // the item's size stop updating. Width and height are part of BackgroundKey, so a new size
    // also calls for a new background image.
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // Qt Quick delivers presses only for buttons enabled with setAcceptedMouseButtons. Ignoring a
    // press also gives up the moves and the release that follow it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Hover events arrive only after setAcceptHoverEvents(true). They cover movement with no
    // button held, while mouseMoveEvent covers dragging.
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Reaches the item only while it has active focus.
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Declared here and defined elsewhere, which keeps its details out of the files that include
    // this header. As a nested class it may use the private members of Spectrum.
    class InputRequests;

    // Everything the cached background shows; the cache is redrawn when any of it changes.
    struct BackgroundKey {
        double width = 0;
        double height = 0;
        // Needed because the image is made of device pixels: an item of 800 x 300 needs 1200 x 450
        // at a ratio of 1.5. Moving the window to another screen can change the ratio while the
        // size stays the same.
        qreal devicePixelRatio = 1;
        uint64_t span = 0;
        int64_t activeCenter = 0;
        float scaleFactor = 0;
        float topLevel = 0;
        float bottomLevel = 0;
        bool drawLeftAxis = false;
        bool drawRightAxis = false;
        bool showFrequencyTicks = false;
        QString axisLabel;
        bool bandFrame = false;
        quint64 bandFrameStart = 0;
        quint64 bandFrameEnd = 0;
        QString bandFrameLabel;
        // Compares the fields one by one, so a field added to the struct takes part without
        // further work. Floating-point fields are compared exactly, and even a tiny difference
        // counts as a change.
        bool operator==(const BackgroundKey&) const = default;
    };

    // The ratio is passed in because it belongs to the surface being painted, while the rest of
    // the key comes from the item's own state.
    BackgroundKey CurrentBackgroundKey(qreal devicePixelRatio) const;
    void PaintBackground(QPainter& painter);
    void Redraw();
    void ReportScale();

    // The grid, frequency axis and band frame go into the cached image. Whatever their drawing
    // reads must also be in BackgroundKey, or a change to it would leave the old picture on
    // screen.
    void DrawGrid(QPainter& painter);
    void DrawFrequencyMarkers(QPainter& painter);
    void DrawBandFrame(QPainter& painter);
    // The trace and the overlays from here on are drawn over the cached image, so they can depend
    // on state that BackgroundKey does not hold.
    void DrawPlot(QPainter& painter);
    void DrawPeaks(QPainter& painter);
    void DrawSquelchThreshold(QPainter& painter);
    void DrawStats(QPainter& painter);
    void DrawTrackingCursor(QPainter& painter);
    void DrawNotchFilters(QPainter& painter);
    void DrawMainFilter(QPainter& painter);
    void DrawLabel(QPainter& painter);

    // Callers give the top left corner, whereas the point overload of QPainter::drawText expects
    // the baseline.
    void DrawText(QPainter& painter, const QString& text, double pixelSize, const QColor& colour,
                  QPointF topLeft);
    // Needs no painter, so a layout can be worked out before anything is drawn. Use the same
    // pixelSize here as in DrawText, or the measured box will not fit the text.
    QSizeF MeasureText(const QString& text, double pixelSize) const;
    void DrawReadout(QPainter& painter, const QString& text, int x, int y);
    // QFont::setPixelSize takes an int, so a fractional size such as 12.5 cannot pass through it
    // unchanged.
    QFont FontOfSize(double pixelSize) const;

    // Members are built in this order and destroyed in reverse. _interaction therefore goes before
    // _requests and _view, which matters if it refers to either, so keep the order when adding
    // fields.
    SpectrumView _view;
    std::unique_ptr<InputRequests> _requests;
    std::unique_ptr<SpectrumInteraction> _interaction;
    SpectrumBins _bins;
    SpectrumPeakDetector _peaks;
    SpectrumFrequencyAxis _axis;
    // Receives this while the item is still under construction: the base class is ready, but the
    // fields declared below are not. It is destroyed before the view, bins and peak detector above
    // it.
    CoalescedUpdate _redraw{this, CoalescedUpdate::DisplayRow};

    // The image, its key and the valid flag belong together: the key has to describe what the
    // image shows. The separate flag marks an image that was never drawn, which a default key
    // could not tell, and allows the cache to be dropped while the key is unchanged.
    QImage _background;
    BackgroundKey _backgroundKey;
    bool _backgroundValid = false;

    QString _plotGradientKey;
    QGradientStops _plotGradientStops;
    // The byte order differs from QRgb, which keeps alpha on top. 0x11223344 means red 0x11, green
    // 0x22, blue 0x33 and alpha 0x44 here, while QColor::fromRgba would read 0x11 as alpha, so the
    // bytes must be rearranged first.
    quint32 _plotGradientOutline = 0;
    bool _hasPlotGradient = false;
    // Starts true so that the first drawing prepares the fill instead of relying on the empty
    // default brush.
    bool _plotGradientInvalid = true;
    QBrush _plotFillBrush;
    // The stops run over the height of the plot, so a brush fits one height: offset 0.5 falls at
    // 150 in a plot from 0 to 300, but at 200 in one from 0 to 400. The initial -1 matches no real
    // position and so forces the first build.
    double _plotFillBrushBottom = -1;
    QBrush _frequencyBandBrush;
    double _frequencyBandBrushTop = -1;
    QPen _gridPen;
    QPen _squelchThresholdPen;
    QPen _bandFramePen;
    QPen _plotFillPen;
    QBrush _backgroundBrush;
    QFont _typeFace;

    // A double like the property, so a fractional span is kept here, while BackgroundKey stores
    // the span as a whole number.
    double _plotSpanValue = SpectrumDefaultSpan;
    bool _plotDrawStationIdentifier = false;
    QString _plotStationIdentifier;
    QRectF _plotIdentifierKeepOut;
    uint _plotAveragingPercent = 55;
    // Stays 0 until a size is set, so code that divides by it has to allow for that.
    uint _plotFftSize = 0;
    bool _plotEnableSquelchThreshold = false;
    float _plotSquelchThreshold = -100;
    bool _plotEnableBandFrame = false;
    quint64 _plotBandFrameStart = 0;
    quint64 _plotBandFrameEnd = 0;
    QString _plotBandFrameLabel;
    bool _plotShowMainFilterCenterLine = true;
    bool _plotDrawLeftAxis = true;
    bool _plotDrawRightAxis = true;
    bool _plotShowFrequencyTicks = false;
    bool _plotShowStats = true;
    SpectrumStatsPosition _plotStatsPosition = SpectrumStatsPosition::Bottom;
    QString _plotAxisLabel = QStringLiteral("dBm");
    bool _plotEnableLabel = false;
    QString _plotLabel;
    bool _plotPeakHoldEnabled = false;
    bool _plotPeakDetectionEnabled = false;
    float _plotPeakDetectionThreshold = 0.4f;
    bool _plotFillSpectrum = true;
};
