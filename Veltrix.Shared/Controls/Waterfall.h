#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtGui/QFont>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickPaintedItem>
#include <atomic>
#include <memory>
#include <span>

#include "CoalescedUpdate.h"
#include "SpectrumBins.h"
#include "SpectrumView.h"
#include "WaterfallHistory.h"
#include "WaterfallInteraction.h"
#include "WaterfallPalette.h"

class Waterfall;

// The waterfall's pointer overlays (passband, tuned line, cursor label, touch buttons), painted
// only when the pointer or the state changes, above the history's tiles.
class WaterfallOverlay : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit WaterfallOverlay(Waterfall& owner);
    void paint(QPainter* painter) override;

private:
    Waterfall& _owner;
};

// The scrolling history of display rows, newest at the top, in a palette; its pointer gestures
// tune, change the bandwidth and move the centre through the On... signals.
//
// The history is a ring image cut into tiles of 32 rows, one scene-graph image node (and texture)
// each. A frame writes at most one new row and uploads only the tile holding it; scrolling only
// moves the tiles. Rows arriving between frames fold into one (averaged, or the newest wins).
class Waterfall : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString plotWaterfallPaletteKey READ plotWaterfallPaletteKey WRITE setPlotWaterfallPaletteKey
                   NOTIFY plotWaterfallPaletteKeyChanged)
    Q_PROPERTY(double plotSpan READ plotSpan WRITE setPlotSpan NOTIFY plotSpanChanged)
    Q_PROPERTY(qint64 plotCenterFrequency READ plotCenterFrequency WRITE setPlotCenterFrequency NOTIFY
                   plotCenterFrequencyChanged)
    Q_PROPERTY(qint64 plotFrequency READ plotFrequency WRITE setPlotFrequency NOTIFY plotFrequencyChanged)
    Q_PROPERTY(int plotFilterBandwidth READ plotFilterBandwidth WRITE setPlotFilterBandwidth NOTIFY
                   plotFilterBandwidthChanged)
    Q_PROPERTY(int plotFilterType READ plotFilterType WRITE setPlotFilterType NOTIFY plotFilterTypeChanged)
    Q_PROPERTY(int plotZoomLevel READ plotZoomLevel WRITE setPlotZoomLevel NOTIFY plotZoomLevelChanged)
    Q_PROPERTY(double plotStepSize READ plotStepSize WRITE setPlotStepSize NOTIFY plotStepSizeChanged)
    Q_PROPERTY(
        bool plotStepEnabled READ plotStepEnabled WRITE setPlotStepEnabled NOTIFY plotStepEnabledChanged)
    Q_PROPERTY(bool plotStepSnapEnabled READ plotStepSnapEnabled WRITE setPlotStepSnapEnabled NOTIFY
                   plotStepSnapEnabledChanged)
    Q_PROPERTY(uint plotContrast READ plotContrast WRITE setPlotContrast NOTIFY plotContrastChanged)
    Q_PROPERTY(uint plotGain READ plotGain WRITE setPlotGain NOTIFY plotGainChanged)
    Q_PROPERTY(uint plotAveraging READ plotAveraging WRITE setPlotAveraging NOTIFY plotAveragingChanged)
    Q_PROPERTY(bool plotEnableTouchControls READ plotEnableTouchControls WRITE setPlotEnableTouchControls
                   NOTIFY plotEnableTouchControlsChanged)
    Q_PROPERTY(bool plotShowTouchControls READ plotShowTouchControls WRITE setPlotShowTouchControls NOTIFY
                   plotShowTouchControlsChanged)
    Q_PROPERTY(uint plotTouchBandwidthIncrement READ plotTouchBandwidthIncrement WRITE
                   setPlotTouchBandwidthIncrement NOTIFY plotTouchBandwidthIncrementChanged)

public:
    static constexpr float WaterfallDefaultAveraging = 0.7f;
    static constexpr float WaterfallDefaultGain = 1.0f;
    static constexpr float WaterfallDefaultContrast = 1.05f;
    static constexpr uint64_t WaterfallDefaultSpan = 2000000;
    // Rows kept for the next frame; more than a second's worth at the highest row rate would
    // only mean the window is hidden or stalled.
    static constexpr size_t MaxRowsPerFrame = 64;

    explicit Waterfall(QQuickItem* parent = nullptr);
    ~Waterfall() override;

    // One display row; callable from any thread.
    void OnBinsReady(std::span<const uint8_t> row);
    // The palette for rows written from now on (the history keeps its colours).
    void SetPaletteGradient(const WaterfallPaletteTable& palette);
    void SetZoomLevel(int level);
    void SetFrequency(qint64 frequency);
    void SetCenterFrequency(qint64 frequency);
    // Shows the window the pane's spectrum shows (its offset from the centre); raises nothing.
    void AdoptViewOffset(qint64 offset);
    void SetAveraging(uint percent);
    void SetContrast(uint value);
    void SetGain(uint value);

    const SpectrumView& View() const { return _view; }
    const WaterfallInteraction& Interaction() const { return *_interaction; }
    // The ring of rows as last drawn (for checks); the render thread owns it while it draws.
    const WaterfallHistory& History() const { return _history; }
    // Rows received and rows written into the history (rows arriving between frames fold into one).
    uint64_t RowsReceived() const { return _rowsReceived.load(); }
    uint64_t RowsDrawn() const { return _rowsDrawn.load(); }
    // Rows never drawn: more came between two frames than are kept, or the width changed.
    uint64_t RowsDropped() const { return _bins.RowsPassedOver(); }

    QString plotWaterfallPaletteKey() const { return _paletteKey; }
    void setPlotWaterfallPaletteKey(const QString& value);
    double plotSpan() const { return _plotSpanValue; }
    void setPlotSpan(double value);
    qint64 plotCenterFrequency() const { return _view.centerFrequency; }
    void setPlotCenterFrequency(qint64 value);
    qint64 plotFrequency() const { return _view.frequency; }
    void setPlotFrequency(qint64 value);
    int plotFilterBandwidth() const { return _view.filterBandwidth; }
    void setPlotFilterBandwidth(int value);
    int plotFilterType() const { return static_cast<int>(_view.filterType); }
    void setPlotFilterType(int value);
    int plotZoomLevel() const { return _view.zoom; }
    void setPlotZoomLevel(int value) { SetZoomLevel(value); }
    double plotStepSize() const { return _view.frequencyStep; }
    void setPlotStepSize(double value);
    bool plotStepEnabled() const { return _view.stepEnabled; }
    void setPlotStepEnabled(bool value);
    bool plotStepSnapEnabled() const { return _view.snapToStepEnabled; }
    void setPlotStepSnapEnabled(bool value);
    uint plotContrast() const { return _plotContrastValue; }
    void setPlotContrast(uint value);
    uint plotGain() const { return _plotGainValue; }
    void setPlotGain(uint value);
    uint plotAveraging() const { return _plotAveragingValue; }
    void setPlotAveraging(uint value);
    bool plotEnableTouchControls() const { return _interaction->enableTouchControls; }
    void setPlotEnableTouchControls(bool value);
    bool plotShowTouchControls() const { return _interaction->showTouchControls; }
    void setPlotShowTouchControls(bool value);
    uint plotTouchBandwidthIncrement() const { return _interaction->touchBandwidthIncrement; }
    void setPlotTouchBandwidthIncrement(uint value);

signals:
    void plotWaterfallPaletteKeyChanged();
    void plotSpanChanged();
    void plotCenterFrequencyChanged();
    void plotFrequencyChanged();
    void plotFilterBandwidthChanged();
    void plotFilterTypeChanged();
    void plotZoomLevelChanged();
    void plotStepSizeChanged();
    void plotStepEnabledChanged();
    void plotStepSnapEnabledChanged();
    void plotContrastChanged();
    void plotGainChanged();
    void plotAveragingChanged();
    void plotEnableTouchControlsChanged();
    void plotShowTouchControlsChanged();
    void plotTouchBandwidthIncrementChanged();

    void OnFrequencyChanged(qint64 frequency);
    void OnBandwidthChanged(int bandwidth);
    void OnCenterFrequencyChanged(qint64 frequency);
    void OnScaleChanged(qint64 center, float scale, int zoom);
    void OnDisplayOffsetChanged(qint64 offset);
    void OnZoomOut();
    void OnZoomIn();
    void OnRequestWaterfallPalette(const QString& key);

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class WaterfallOverlay;
    class InputRequests;

    void PaintOverlay(QPainter& painter);
    void DrawPassband(QPainter& painter);
    void DrawTrackingCursor(QPainter& painter);
    void DrawTouchControls(QPainter& painter);
    void RedrawOverlay();

    SpectrumView _view;
    std::unique_ptr<InputRequests> _requests;
    std::unique_ptr<WaterfallInteraction> _interaction;
    WaterfallOverlay* _overlay = nullptr;
    SpectrumBins _bins;
    WaterfallHistory _history;
    CoalescedUpdate _redraw{this, CoalescedUpdate::DisplayRow};
    std::atomic<uint64_t> _rowsReceived{0};
    std::atomic<uint64_t> _rowsDrawn{0};
    WaterfallPaletteTable _palette;
    QFont _typeFace;
    QString _paletteKey;
    double _plotSpanValue = WaterfallDefaultSpan;
    float _plotGain = WaterfallDefaultGain;
    float _plotContrast = WaterfallDefaultContrast;
    uint _plotContrastValue = 52;
    uint _plotGainValue = 51;
    uint _plotAveragingValue = 30;
};
