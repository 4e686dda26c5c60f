/*
 * Paints a spectrum trace with its axes, passband, notches and read-outs, and turns pointer and
 * key events into signals. Setters write into _view and emit their signals; painting and
 * SpectrumInteraction work from that same _view, so what is drawn and what is pointed at share one
 * scale. Rows arrive through OnBinsReady and stay in _bins until paint reads them. Grid, frequency
 * marks and band frame are kept in an image that is rebuilt only when its key changes, while the
 * trace and the layers above it are drawn on every paint. Input goes to _interaction, which
 * answers through InputRequests.
 */
#include "Spectrum.h"

#include "ControlPainting.h"

#include <QtCore/QLocale>
#include <QtGui/QCursor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>
#include <algorithm>
#include <cmath>

#include "Veltrix.Shared/SaturatingCast.h"

using namespace ControlPainting;

namespace {

// Level texts start at this x on the left axis, and this far in from the right edge on the right
// one.
constexpr int LevelAxisLeftX = 20;
constexpr int LevelAxisRightInset = 40;
// The band frame starts this far down, so a plot whose bottom is at 80 or less gets no frame fill.
constexpr int BandFrameTop = 80;
constexpr double KeepOutGap = 3;

// The identifier's top left: where it belongs unless that covers the keep-out area, else just
// below the area (above it when below would run past the plot's bottom). Only the height changes,
// so the name stays on its frequency line.
QPointF StationIdentifierPlace(const QRectF& wanted, const QRectF& keepOut, double plotBottom) {
    // With an area from y 20 to 60 and a text 12 high, the place below is 63, taken if the plot
    // reaches down to 75; otherwise the text goes above, at 20 - 3 - 12 = 5. If that would be
    // negative, the place below is used after all, so the text does not start above the control.
    if (keepOut.isEmpty() || !wanted.intersects(keepOut)) {
        return wanted.topLeft();
    }
    const double below = keepOut.bottom() + KeepOutGap;
    const double above = keepOut.top() - KeepOutGap - wanted.height();
    const bool fitsBelow = below + wanted.height() <= plotBottom;
    return QPointF(wanted.left(), fitsBelow || above < 0 ? below : above);
}

}  // namespace

// Turns the input's requests into the control's signals, redraws and pointer shapes.
class Spectrum::InputRequests final : public SpectrumRequests {
public:
    // Keeps only a reference, so this object must not outlive the control; the control owns it
    // through _requests.
    explicit InputRequests(Spectrum& owner) : _owner(owner) {}

    void FrequencyChanged(int64_t f) override { emit _owner.OnFrequencyChanged(f); }
    void BandwidthChanged(int32_t bw) override { emit _owner.OnBandwidthChanged(bw); }
    void CenterFrequencyChanged(int64_t f) override { emit _owner.OnCenterFrequencyChanged(f); }
    void DisplayOffsetChanged(int64_t offset) override { emit _owner.OnDisplayOffsetChanged(offset); }
    void AxisDragChanged(bool increase, bool top) override { emit _owner.OnAxisDragChanged(increase, top); }
    void FilterLowerFrequencyChanged(int64_t f) override { emit _owner.OnFilterLowerFrequencyChanged(f); }
    void FilterUpperFrequencyChanged(int64_t f) override { emit _owner.OnFilterUpperFrequencyChanged(f); }
    void HotKeyPressed(int32_t key) override { emit _owner.OnHotKeyPressed(key); }
    void InsertNotch(int64_t offset) override { emit _owner.OnInsertNotch(offset); }
    void NotchOffsetChanged(uint32_t id, int64_t offset) override {
        emit _owner.OnNotchOffsetChanged(id, offset);
    }
    void RemoveNotch(uint32_t id) override { emit _owner.OnRemoveNotch(id); }
    void NotchBandwidthChanged(uint32_t id, uint32_t width) override {
        emit _owner.OnNotchBandwidthChanged(id, width);
    }
    void SelectedNotchChanged(uint32_t id) override { emit _owner.OnSelectedNotchChanged(id); }
    void Redraw() override { _owner.update(); }
    void CursorChanged(SpectrumCursor cursor) override { _owner.setCursor(CursorShape(cursor)); }

private:
    Spectrum& _owner;
};

// Members are initialised in the order of their declaration, whatever this list says. _interaction
// is built on _view and *_requests, so both have to be declared ahead of it.
Spectrum::Spectrum(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      _requests(std::make_unique<InputRequests>(*this)),
      _interaction(std::make_unique<SpectrumInteraction>(_view, *_requests)) {
    _view.span = SpectrumDefaultSpan;
    _view.filterBandwidthMin = SpectrumDefaultMinBandwidth;
    // Hands the field's starting value to the bins; without this they would not learn it until the
    // property is first set.
    _bins.SetAveragingConstant(_plotAveragingPercent);

    _gridPen = PlainPen(FromArgb(0xFF1E1E1E));
    _squelchThresholdPen = PlainPen(FromArgb(0xFFFFA500));
    _squelchThresholdPen.setStyle(Qt::DashLine);
    _bandFramePen = PlainPen(FromArgb(0xFF008000));
    _bandFramePen.setStyle(Qt::DashLine);
    _plotFillPen = PlainPen(FromArgb(0xFF9370DB));
    _backgroundBrush = QBrush(FromArgb(0x06060606));
    _typeFace = QGuiApplication::font();

    setFlag(QQuickItem::ItemIsFocusScope, false);
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setClip(true);
}

// Defined here because InputRequests is complete only in this source file, and the unique_ptr
// needs the complete type to delete it.
Spectrum::~Spectrum() = default;

// ---- Data path ----------------------------------------------------------------------------

void Spectrum::OnBinsReady(std::span<const uint8_t> row) {
    _bins.Push(row);
    // The row is stored before the redraw is requested, so a frame that follows the request finds
    // it in _bins.
    _redraw.Request();
}

void Spectrum::Redraw() {
    update();
}

// Reads the three values from the view, so callers change the view first and report afterwards.
void Spectrum::ReportScale() {
    emit OnScaleChanged(_view.ViewOffset(), _view.zoom, _view.scaleFactor);
}

// When SetZoom returns false there is no signal and no redraw. Otherwise the property signal goes
// out first and the scale report after it, both with the new zoom already in the view.
void Spectrum::SetPlotZoom(int level) {
    if (!_view.SetZoom(level)) {
        return;
    }
    emit plotZoomLevelChanged();
    ReportScale();
    Redraw();
}

// Unlike SetPlotZoom this sends no OnScaleChanged, so a handler of that signal can pass an offset
// on to this method without setting off another report.
void Spectrum::AdoptViewOffset(qint64 offset) {
    if (_view.SetViewOffset(offset)) {
        Redraw();
    }
}

// Only stores the colours. Brush and outline pen are built in DrawPlot, because the gradient has
// to run down to the plot's bottom, which changes with the size. No redraw is requested here: the
// new colours show with the next paint.
void Spectrum::SetPlotGradient(const QGradientStops& stops, quint32 outlineRgba) {
    _plotGradientStops = stops;
    _plotGradientOutline = outlineRgba;
    _hasPlotGradient = true;
    // DrawPlot otherwise rebuilds its brush only when the plot's bottom moves, so without this
    // flag new stops would not show until a resize.
    _plotGradientInvalid = true;
}

// The scale is reported only when SetFrequency returns true, and before the property signal; the
// property signal and the redraw follow in either case.
void Spectrum::SetPlotFrequency(qint64 frequency) {
    if (_view.SetFrequency(frequency)) {
        ReportScale();
    }
    emit plotFrequencyChanged();
    Redraw();
}

void Spectrum::SetPlotCenterFrequency(qint64 frequency) {
    _view.SetCenterFrequency(frequency);
    emit plotCenterFrequencyChanged();
    Redraw();
}

void Spectrum::SetPlotSpan(double span) {
    // The value is kept as it was given, next to the span the view works with.
    _plotSpanValue = span;
    _view.SetSpan(span);
    emit plotSpanChanged();
    Redraw();
}

void Spectrum::SetPlotMainFilterBandwidth(int bandwidth) {
    // An independent filter has its width set by its two edges, the view's lower and upper cursor
    // frequencies, so a single bandwidth is ignored here without a signal.
    if (_view.filterType == SpectrumFilter::INDEPENDENT) {
        return;
    }
    _view.filterBandwidth = bandwidth;
    emit plotFilterBandwidthChanged();
    Redraw();
}

void Spectrum::SetPlotMainFilterType(int type) {
    // The check comes before the cast so that a number from outside cannot become an enumerator
    // that does not exist. It holds only while USB is the lowest and INDEPENDENT the highest
    // value, with no gaps between them.
    if (type < static_cast<int>(SpectrumFilter::USB) ||
        type > static_cast<int>(SpectrumFilter::INDEPENDENT)) {
        qWarning("Spectrum: filter type %d is not one of USB, LSB, DSB, INDEPENDENT; kept the current one",
                 type);
        return;
    }
    _view.filterType = static_cast<SpectrumFilter>(type);
    emit plotFilterTypeChanged();
    Redraw();
}

void Spectrum::SetPlotFrequencyStepEnable(bool on) {
    _view.stepEnabled = on;
    emit plotStepEnabledChanged();
}

void Spectrum::SetPlotSnapToStepEnable(bool on) {
    _view.snapToStepEnabled = on;
    emit plotStepSnapEnabledChanged();
}

void Spectrum::SetPlotFrequencyStep(double step) {
    // Zero is refused without a signal, and the step set before stays in force.
    if (step == 0) {
        return;
    }
    _view.frequencyStep = step;
    emit plotStepSizeChanged();
}

// The percentage is held twice: the field keeps the control's own copy, and the bins apply theirs
// to the rows.
void Spectrum::SetAveragingConstant(uint percent) {
    _plotAveragingPercent = percent;
    _bins.SetAveragingConstant(percent);
    emit plotAveragingChanged();
}

// ---- Input --------------------------------------------------------------------------------

void Spectrum::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    // The view takes its size from here, and paint, the background key and the pointer conversions
    // use the view's size rather than asking the item, so this must run before a new size can
    // show.
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    _view.width = newGeometry.width();
    _view.height = newGeometry.height();
    update();
}

// An accepted press makes this item the mouse grabber, which is what brings it the moves and the
// release that follow. Coordinates go through a saturating conversion because a plain cast of a
// double outside the int range is undefined.
void Spectrum::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    _interaction->PointerPressed(TruncateSaturating<int32_t>(p.x()), TruncateSaturating<int32_t>(p.y()),
                                 event->button() == Qt::RightButton);
    event->accept();
}

void Spectrum::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    _interaction->PointerMoved(TruncateSaturating<int32_t>(p.x()), TruncateSaturating<int32_t>(p.y()));
    event->accept();
}

// Neither the button nor the position is passed on, so letting go of either accepted button counts
// as the release.
void Spectrum::mouseReleaseEvent(QMouseEvent* event) {
    _interaction->PointerReleased();
    QQuickPaintedItem::mouseReleaseEvent(event);
}

void Spectrum::hoverEnterEvent(QHoverEvent* event) {
    _interaction->PointerEntered();
    QQuickPaintedItem::hoverEnterEvent(event);
}

// With no button held the item gets hover moves instead of mouse moves; both end in PointerMoved,
// so the pointer is tracked either way.
void Spectrum::hoverMoveEvent(QHoverEvent* event) {
    const QPointF p = event->position();
    _interaction->PointerMoved(TruncateSaturating<int32_t>(p.x()), TruncateSaturating<int32_t>(p.y()));
    QQuickPaintedItem::hoverMoveEvent(event);
}

void Spectrum::hoverLeaveEvent(QHoverEvent* event) {
    _interaction->PointerExited();
    QQuickPaintedItem::hoverLeaveEvent(event);
}

// Only vertical turning counts. The angle comes in eighths of a degree, typically 120 for one
// notch of a mouse wheel, with the sign giving the direction.
void Spectrum::wheelEvent(QWheelEvent* event) {
    _interaction->WheelChanged(event->angleDelta().y());
    event->accept();
}

// Keys act when released, not when pressed. Five keys get a name of their own; the rest go on as
// Other together with Qt's key code, so the receiver can still tell them apart. Auto-repeat
// releases are not filtered out, so a held key can arrive several times.
void Spectrum::keyReleaseEvent(QKeyEvent* event) {
    SpectrumKey key = SpectrumKey::Other;
    switch (event->key()) {
        case Qt::Key_Up:
            key = SpectrumKey::Up;
            break;
        case Qt::Key_Down:
            key = SpectrumKey::Down;
            break;
        case Qt::Key_Left:
            key = SpectrumKey::Left;
            break;
        case Qt::Key_Right:
            key = SpectrumKey::Right;
            break;
        case Qt::Key_Space:
            key = SpectrumKey::Space;
            break;
        default:
            break;
    }
    _interaction->KeyReleased(key, event->key());
    QQuickPaintedItem::keyReleaseEvent(event);
}

// ---- Drawing ------------------------------------------------------------------------------

QFont Spectrum::FontOfSize(double pixelSize) const {
    return ControlPainting::FontOfSize(_typeFace, pixelSize);
}

// The height is the font's line height, the same for every text of one size, so labels placed by
// it line up whatever characters they contain.
QSizeF Spectrum::MeasureText(const QString& text, double pixelSize) const {
    const QFontMetricsF metrics(FontOfSize(pixelSize));
    return {metrics.horizontalAdvance(text), metrics.height()};
}

void Spectrum::DrawText(QPainter& painter, const QString& text, double pixelSize, const QColor& colour,
                        QPointF topLeft) {
    ControlPainting::DrawText(painter, FontOfSize(pixelSize), text, colour, topLeft);
}

void Spectrum::DrawReadout(QPainter& painter, const QString& text, int x, int y) {
    DrawCursorLabel(painter, _typeFace, text, x, y, _view.width);
}

// Must hold every changeable value that PaintBackground and the methods it calls draw from. A
// setting left out would keep showing its old state until some other field of the key changed. The
// pixel ratio belongs to it because the cached image is made in device pixels.
Spectrum::BackgroundKey Spectrum::CurrentBackgroundKey(qreal devicePixelRatio) const {
    BackgroundKey key;
    key.width = _view.width;
    key.height = _view.height;
    key.devicePixelRatio = devicePixelRatio;
    key.span = _view.span;
    key.activeCenter = _view.activeCenter;
    key.scaleFactor = _view.scaleFactor;
    key.topLevel = _view.topLevel;
    key.bottomLevel = _view.bottomLevel;
    key.drawLeftAxis = _plotDrawLeftAxis;
    key.drawRightAxis = _plotDrawRightAxis;
    key.showFrequencyTicks = _plotShowFrequencyTicks;
    key.axisLabel = _plotAxisLabel;
    key.bandFrame = _plotEnableBandFrame;
    key.bandFrameStart = _plotBandFrameStart;
    key.bandFrameEnd = _plotBandFrameEnd;
    key.bandFrameLabel = _plotBandFrameLabel;
    return key;
}

// The order matters: the fill goes down first, then the level lines, then the frequency strip
// below the plot, and the band frame tints what is already there.
void Spectrum::PaintBackground(QPainter& painter) {
    painter.fillRect(QRectF(0, 0, _view.width, _view.height), _backgroundBrush);
    DrawGrid(painter);
    // Span, centre, zoom, active centre and width are all part of the cache's key, so the marks
    // are recomputed exactly when one of them changed.
    _axis.Calculate(_view.GetLowestFrequency(), _view.GetHighestFrequency(), _view.GetPlotScaleFactor());
    // Draws from the marks just calculated, so it has to stay behind Calculate.
    DrawFrequencyMarkers(painter);
    DrawBandFrame(painter);
}

void Spectrum::paint(QPainter* painter) {
    // Written as a negated comparison so that a size that is not a number is turned away along
    // with zero and negative ones.
    if (!(_view.width > 0) || !(_view.height > 0)) {
        return;
    }
    // An item that is not in a window has no pixel ratio to ask for, so 1.0 stands in.
    const qreal dpr = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const BackgroundKey key = CurrentBackgroundKey(dpr);
    if (!_backgroundValid || !(key == _backgroundKey)) {
        // Rounded up so the image covers a partly used last pixel: 333.5 wide at a ratio of 1.5 is
        // 500.25, which gives 501.
        const QSize pixels(static_cast<int>(std::ceil(_view.width * dpr)),
                           static_cast<int>(std::ceil(_view.height * dpr)));
        // An image of the right size is used again, which is why it is cleared below: the
        // background would otherwise be blended over the previous one.
        if (_background.size() != pixels) {
            _background = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        // Lets the background be painted in the same logical coordinates as the rest. A newly made
        // image starts at a ratio of 1, so this follows the allocation.
        _background.setDevicePixelRatio(dpr);
        _background.fill(Qt::transparent);
        QPainter backgroundPainter(&_background);
        PaintBackground(backgroundPainter);
        // The painter lets go of the image here, before the image is drawn onto the control.
        backgroundPainter.end();
        _backgroundKey = key;
        _backgroundValid = true;
    }
    painter->drawImage(QPointF(0, 0), _background);

    QPainter& p = *painter;
    // From here on, later calls lie on top of earlier ones. DrawPlot must also come before
    // DrawPeaks for another reason: it resizes the bins and runs the peak detection that DrawPeaks
    // shows.
    DrawPlot(p);
    if (_plotPeakDetectionEnabled) {
        DrawPeaks(p);
    }
    if (_plotEnableSquelchThreshold) {
        DrawSquelchThreshold(p);
    }
    if (_plotShowStats && _view.height >= SpectrumStatsMinimumHeight) {
        DrawStats(p);
    }
    DrawTrackingCursor(p);
    DrawNotchFilters(p);
    DrawMainFilter(p);
    DrawLabel(p);
}

void Spectrum::DrawGrid(QPainter& painter) {
    // Without a level scale there is no conversion from dB to pixels, so neither lines nor the
    // unit are drawn.
    if (!_view.HasLevelScale()) {
        return;
    }
    const double bottom = _view.PlotBottom();
    // Pixels taken by 10 dB. y grows downwards, so the lower level has the larger y and the
    // difference comes out positive.
    const int32_t perTenDb =
        _view.GetPlotYFromDb(_view.bottomLevel) - _view.GetPlotYFromDb(_view.bottomLevel + 10);
    // Keeps lines readable at each height: at 60 pixels per 10 dB a line every 5 dB is 30 pixels
    // from the next, at 80 every 2 dB gives 16, and at 110 every 1 dB gives 11.
    const int step = perTenDb < 40 ? 10 : perTenDb < 80 ? 5 : perTenDb < 110 ? 2 : 1;
    const QLocale locale = DisplayLocale();
    // The unit goes beside the widest level text, and a level text that would run into it is
    // left out ("dBm" over "-40" read as neither).
    const double widestLevel =
        MeasureText(locale.toString(static_cast<int>(SpectrumMinimumRange)), SpectrumDefaultFontSize).width();
    const QSizeF unitExtent = MeasureText(_plotAxisLabel, SpectrumDefaultFontSize);
    QRectF unitRect;
    if (_plotDrawLeftAxis) {
        // With level texts 24 wide the unit starts at 20 + 24 + 6 = 50; with texts 15 wide the
        // minimum of 45 applies.
        unitRect = QRectF(QPointF(std::max(45.0, LevelAxisLeftX + widestLevel + 6), 5), unitExtent);
    } else if (_plotDrawRightAxis) {
        unitRect = QRectF(QPointF(_view.width - LevelAxisRightInset - unitExtent.width() - 6, 5), unitExtent);
    }
    int visible = 0;
    for (int level = static_cast<int>(SpectrumMinimumRange); level <= 0; level += step) {
        // The added half pixel puts a one-pixel line on the middle of a pixel row instead of on
        // the border between two.
        const double y = static_cast<float>(_view.GetPlotYFromDb(static_cast<float>(level))) + 0.5;
        if (!(0.5 < y && y <= bottom)) {
            continue;
        }
        // Crowded levels: every other one.
        const bool draw = perTenDb > 15 || visible % 2 == 0;
        // Skipped levels have to be counted too. If only drawn ones were, the count would stay odd
        // after the first line and no further line would appear on a crowded scale.
        ++visible;
        if (!draw) {
            continue;
        }
        painter.setPen(_gridPen);
        painter.drawLine(QPointF(0, y), QPointF(_view.width, y));
        const QString text = locale.toString(level);
        const QSizeF extent = MeasureText(text, SpectrumDefaultFontSize);
        const double textY = y - extent.height() / 2 - 2.5;
        // Only labels near the top can meet the unit, so the overlap test matters just for them.
        const bool unitIsNear = textY < unitRect.bottom() + 2;
        if (_plotDrawLeftAxis &&
            !(unitIsNear && unitRect.intersects(QRectF(QPointF(LevelAxisLeftX, textY), extent)))) {
            DrawText(painter, text, SpectrumDefaultFontSize, Light, QPointF(LevelAxisLeftX, textY));
        }
        const QPointF right(_view.width - LevelAxisRightInset, textY);
        // The unit stands on the left whenever the left axis is on, so right-hand labels give way
        // to it only when the right axis is alone.
        if (_plotDrawRightAxis &&
            !(unitIsNear && !_plotDrawLeftAxis && unitRect.intersects(QRectF(right, extent)))) {
            DrawText(painter, text, SpectrumDefaultFontSize, Light, right);
        }
    }
    if (_plotDrawLeftAxis || _plotDrawRightAxis) {
        DrawText(painter, _plotAxisLabel, SpectrumDefaultFontSize, Light, unitRect.topLeft());
    }
}

void Spectrum::DrawFrequencyMarkers(QPainter& painter) {
    // Without a tick step the strip, the marks and the line under the plot are all left out.
    if (_axis.divStep() == 0) {
        return;
    }
    const double bottom = _view.PlotBottom();
    // The gradient is fixed to absolute heights, so the brush is good only for the bottom it was
    // made for and is rebuilt when that moves.
    if (_frequencyBandBrushTop != bottom) {
        QLinearGradient gradient(QPointF(0, bottom), QPointF(0, _view.height));
        gradient.setColorAt(0.0, FromArgb(0xFF0A0A0A));
        gradient.setColorAt(0.6, FromArgb(0xFF1E1E1E));
        gradient.setColorAt(0.7, FromArgb(0xFF282828));
        gradient.setColorAt(1.0, FromArgb(0xFF2D2D2D));
        _frequencyBandBrush = QBrush(gradient);
        _frequencyBandBrushTop = bottom;
    }
    painter.fillRect(QRectF(0, bottom, _view.width, SpectrumBottomMargin), _frequencyBandBrush);

    const QPen tickPen = PlainPen(Qt::white);
    // A label that would run into the one before it is left out (a narrow display).
    double lastLabelRight = -1e9;
    for (const SpectrumFrequencyAxis::Mark& mark : _axis.Marks(_view.scaleFactor, _view.width, _view.span)) {
        if (_plotShowFrequencyTicks) {
            painter.setPen(tickPen);
            painter.drawLine(QPointF(mark.x, bottom), QPointF(mark.x, bottom + (mark.longTick ? 6 : 3)));
        }
        if (!mark.labelled) {
            continue;
        }
        // Marks are in hertz and labels in kilohertz: 7,100,500 becomes 7100.5.
        const QString text = FormatShortest(static_cast<double>(mark.frequency) / 1000.0);
        const QSizeF extent = MeasureText(text, SpectrumFrequencyMarkerFontSize);
        // Vertical lines stay more than 50 pixels away from both sides, where the level texts
        // stand. This runs before the label test below, so a mark keeps its line even when its
        // label is dropped.
        if (50 < mark.x && mark.x < _view.width - 50) {
            painter.setPen(_gridPen);
            painter.drawLine(QPointF(mark.x, 0), QPointF(mark.x, bottom));
        }
        // Centred on the mark, but kept whole inside the control at either end.
        const double left =
            std::clamp(mark.x - extent.width() / 2, 2.0, std::max(2.0, _view.width - extent.width() - 2));
        // The starting value lies far to the left, so the first label passes. After a label ending
        // at 100, the next one must begin at 106 or later.
        if (left < lastLabelRight + 6) {
            continue;
        }
        lastLabelRight = left + extent.width();
        DrawText(painter, text, SpectrumFrequencyMarkerFontSize, Light,
                 QPointF(left, bottom + extent.height()));
    }
    painter.setPen(_gridPen);
    painter.drawLine(QPointF(0, bottom), QPointF(_view.width, bottom));
}

void Spectrum::DrawBandFrame(QPainter& painter) {
    // The label is required: a frame without a text is not drawn at all, not even its edges.
    if (!_plotEnableBandFrame || _plotBandFrameLabel.isEmpty()) {
        return;
    }
    const double bottom = _view.PlotBottom();
    const auto start = static_cast<int64_t>(_plotBandFrameStart);
    const auto end = static_cast<int64_t>(_plotBandFrameEnd);
    double xs = _view.GetPlotXFromFrequency(start);
    double xe = _view.GetPlotXFromFrequency(end);
    // The middle is taken from the full band before clipping, so the label stays at the band's
    // true centre and moves out of view with it when the display is zoomed in on one end.
    const double xm = _view.GetPlotXFromFrequency(
        static_cast<int64_t>(_plotBandFrameStart + (_plotBandFrameEnd - _plotBandFrameStart) / 2));
    painter.setPen(_bandFramePen);
    // Runs on the unclipped edges: an edge outside the view gets no line, instead of a false one
    // at the control's border. Clipping for the fill comes after it.
    for (const double x : {xs, xe}) {
        if (0 <= x && x <= _view.width) {
            painter.drawLine(QPointF(x, BandFrameTop), QPointF(x, bottom));
        }
    }
    xs = std::max(xs, 0.0);
    xe = std::min(xe, _view.width);
    // A frame wholly outside the visible range leaves nothing to fill.
    if (!(xe - xs > 0)) {
        return;
    }
    if (bottom - BandFrameTop > 0) {
        painter.fillRect(QRectF(xs, BandFrameTop, xe - xs, bottom - BandFrameTop), FromArgb(0x1E323232));
    }
    // On a lower display the name strip, 40 pixels high, would take too much of the plot, so only
    // the edges and the tint are drawn there.
    if (_view.height > 240) {
        painter.fillRect(QRectF(xs, bottom - 40, xe - xs, 40), FromArgb(0x50505050));
        const QSizeF extent = MeasureText(_plotBandFrameLabel, 24);
        DrawText(painter, _plotBandFrameLabel, 24, FromArgb(0x32FFFFFF),
                 QPointF(xm - extent.width() / 2, bottom - 40));
    }
}

namespace {

// The area under the trace, one column at a time. The raster engine fills a polygon of a few
// thousand edges in hundreds of milliseconds; a column each costs a few. Each column reaches up to
// the trace's height at the column's middle, where the polygon's edge would cross it.
void FillUnderTrace(QPainter& painter, const QPolygonF& figure, const QBrush& brush) {
    // The figure is (0, bottom), one point per column, (right edge, bottom).
    const qsizetype columns = figure.size() - 2;
    // A trace without bins consists of the two corner points alone, which leaves nothing to fill.
    if (columns <= 0) {
        return;
    }
    const double bottom = figure.first().y();
    for (qsizetype i = 0; i < columns; ++i) {
        // Point 0 is the left corner, so column i has its height at index i + 1.
        const double here = figure[i + 1].y();
        // The last column has no right neighbour and uses its own height; averaging with the
        // closing corner on the bottom line would cut it to half.
        const double next = i + 1 < columns ? figure[i + 2].y() : here;
        const double top = (here + next) / 2;
        // Heights of 40 and 60 with the bottom at 100 fill from 50 to 100. A column whose trace
        // lies on or below the bottom is skipped, as its rectangle would have no height.
        if (top < bottom) {
            painter.fillRect(QRectF(static_cast<double>(i), top, 1, bottom - top), brush);
        }
    }
}

}  // namespace

void Spectrum::DrawPlot(QPainter& painter) {
    // One bin per pixel column, rounded up so a fractional last column has one as well. This comes
    // before the level scale test, so the bins follow the width even while no trace can be drawn.
    const auto columns = static_cast<size_t>(std::ceil(_view.width));
    if (_bins.Resize(columns)) {
        // Peaks are remembered by bin number, which DrawPeaks uses directly as x. After a change
        // in the number of columns the old numbers would point at other frequencies.
        _peaks.Clear();
    }
    // An empty level range or plot area has no scale to draw the trace on.
    if (!_view.HasLevelScale()) {
        return;
    }
    const double bottom = _view.PlotBottom();
    if (_plotGradientInvalid || _plotFillBrushBottom != bottom) {
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, bottom));
        if (_hasPlotGradient) {
            gradient.setStops(_plotGradientStops);
            const quint32 o = _plotGradientOutline;
            // The outline is packed with red in the highest byte and alpha in the lowest, unlike
            // the FromArgb values nearby: 0xFF8000FF is an opaque orange.
            _plotFillPen = PlainPen(QColor((o >> 24) & 0xFF, (o >> 16) & 0xFF, (o >> 8) & 0xFF, o & 0xFF));
        } else {
            gradient.setColorAt(0.0, FromArgb(0xFF7C65A9));
            gradient.setColorAt(0.2, FromArgb(0xC87C65A9));
            gradient.setColorAt(0.3, FromArgb(0xB47C65A9));
            gradient.setColorAt(0.4, FromArgb(0xA07C65A9));
            gradient.setColorAt(0.85, FromArgb(0x8C7C65A9));
            gradient.setColorAt(1.0, FromArgb(0x80000000));
            _plotFillPen = PlainPen(FromArgb(0xFF9370DB));
        }
        _plotFillBrush = QBrush(gradient);
        _plotFillBrushBottom = bottom;
        _plotGradientInvalid = false;
    }
    // Pixels per bin unit: a bin of 0 lies on the plot's bottom and one of SpectrumBinScale
    // reaches y 0.
    const double k = bottom / SpectrumBinScale;
    const double rightEdge = std::floor(_view.width);
    // Builds the trace as a closed shape with a corner on the bottom line at either end.
    // FillUnderTrace depends on exactly this layout of corner, one point per bin, corner.
    const auto figure = [&](std::span<const float> values) {
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(values.size()) + 2);
        polygon.append(QPointF(0, bottom));
        for (size_t i = 0; i < values.size(); ++i) {
            polygon.append(QPointF(static_cast<double>(i), bottom - values[i] * k));
        }
        polygon.append(QPointF(rightEdge, bottom));
        return polygon;
    };

    QPolygonF live;
    QPolygonF held;
    const bool peakHold = _plotPeakHoldEnabled;
    // The bins are turned into polygons inside the callback and painted after it, so nothing holds
    // on to the spans once Read has returned and the slow painting stays out of the read.
    const bool drawn = _bins.Read([&](std::span<const float> bins, std::span<const float> peakHoldBins) {
        if (peakHold) {
            held = figure(peakHoldBins);
        } else if (_plotPeakDetectionEnabled) {
            // Called once for each paint, not for each row, so the detector advances with the
            // frames drawn. While peak hold is on it does not run.
            _peaks.Detect(bins.data(), bins.size(), _plotPeakDetectionThreshold, PeakDetectionLingerTime);
        }
        live = figure(bins);
    });
    // When Read gives nothing, both polygons are empty and the base line is left out as well.
    if (!drawn) {
        return;
    }
    if (peakHold) {
        const QColor grey = FromArgb(0xFFA9A9A9);
        // Applies to fill and outline of the held trace alike, so it stays a faint shadow behind
        // the live one.
        painter.setOpacity(0.2);
        FillUnderTrace(painter, held, QBrush(grey));
        painter.setPen(PlainPen(grey));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(held);
        // Opacity stays set on the painter, and the layers paint draws after this method use the
        // same painter, so it has to go back to full here.
        painter.setOpacity(1.0);
        painter.setPen(_plotFillPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(live);
    } else {
        if (_plotFillSpectrum) {
            FillUnderTrace(painter, live, _plotFillBrush);
        }
        painter.setPen(_plotFillPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(live);
    }
    painter.setBrush(Qt::NoBrush);
    // Four pixels wide and centred one pixel above the bottom, this covers the polygon's closing
    // edge, which would otherwise show as a line in the trace's colour.
    painter.setPen(PlainPen(Qt::black, 4));
    painter.drawLine(QPointF(0, bottom - 1), QPointF(rightEdge, bottom - 1));
}

void Spectrum::DrawPeaks(QPainter& painter) {
    if (!_view.HasLevelScale()) {
        return;
    }
    const double bottom = _view.PlotBottom();
    QPen dashed = PlainPen(FromArgb(0xFF008000), 0.8);
    dashed.setStyle(Qt::DashLine);
    const QPen marker = PlainPen(Light);
    for (const SpectrumPeak& peak : _peaks.LingeringPeaks()) {
        // A peak is shown only once its count has reached the linger time, so a short spike gets
        // no marker.
        if (peak.count < PeakDetectionLingerTime) {
            continue;
        }
        const double x = peak.bin;
        // The same scale as the trace in DrawPlot, so the marker sits on it: with the bottom at
        // 300, half of SpectrumBinScale gives 150.
        const double yp = bottom - bottom / SpectrumBinScale * peak.power;
        painter.setPen(dashed);
        painter.drawLine(QPointF(x, 0), QPointF(x, yp - 8));
        painter.setPen(marker);
        // Three strokes form a small triangle pointing down, its tip about 5 pixels above the
        // peak; the dashed line ends above it and the text stands higher still.
        painter.drawLine(QPointF(x - 4, yp - 14), QPointF(x + 4, yp - 14));
        painter.drawLine(QPointF(x - 4, yp - 14), QPointF(x, yp - 5));
        painter.drawLine(QPointF(x, yp - 6), QPointF(x + 4, yp - 14));
        // The level is read back from the marker's pixel row, so it is only as fine as one row of
        // the plot.
        const QString text = FormatOneOrTwoDecimals(_view.GetPlotDbFromY(TruncateSaturating<int32_t>(yp)));
        const QSizeF extent = MeasureText(text, 9);
        DrawText(painter, text, 9, Light, QPointF(x - extent.width() / 2, yp - extent.height() - 20));
    }
}

void Spectrum::DrawSquelchThreshold(QPainter& painter) {
    if (!_view.HasLevelScale()) {
        return;
    }
    const int32_t y = _view.GetPlotYFromDb(_plotSquelchThreshold);
    // A threshold at or below the plot's bottom is not drawn, as its line would run through the
    // frequency strip.
    if (y < _view.PlotBottom()) {
        painter.setPen(_squelchThresholdPen);
        painter.drawLine(QPointF(0, y), QPointF(_view.width, y));
    }
}

void Spectrum::DrawStats(QPainter& painter) {
    // Guards the divisions below; when one of the three is still zero, the line shows zeros
    // instead.
    const bool known = _view.span != 0 && _plotFftSize != 0 && _view.scaleFactor != 0;
    // The shown span shrinks with the zoom while the bandwidth per point does not: 192,000 Hz at a
    // scale factor of 4 reads 48 kHz, and with 4096 points one point is 46.875 Hz wide at any
    // zoom.
    const float span = known ? static_cast<float>(_view.span) / _view.scaleFactor / 1000.0f : 0;
    const uint points = known ? _plotFftSize : 0;
    const float rbw = known ? static_cast<float>(_view.span) / static_cast<float>(_plotFftSize) : 0;
    const QString text =
        QStringLiteral("Span %1 kHz FFT %2 Pts  RBW %3 Hz")
            .arg(FormatOneOrTwoDecimals(span), DisplayLocale().toString(points), FormatOneOrTwoDecimals(rbw));
    const QSizeF extent = MeasureText(text, 10);
    const double y = _plotStatsPosition == SpectrumStatsPosition::Top
                         ? extent.height()
                         : _view.PlotBottom() - extent.height() - 10;
    // Never past the left edge of a narrow display.
    DrawText(painter, text, 10, Light,
             QPointF(std::max(2.0, _view.width - extent.width() - SpectrumStatsRightMargin), y));
}

void Spectrum::DrawTrackingCursor(QPainter& painter) {
    const SpectrumInteraction& input = *_interaction;
    if (!input.MouseIsActive()) {
        return;
    }
    const int x = input.MouseCursorX();
    const int y = input.MouseCursorY();
    const double bottom = _view.PlotBottom();
    const SpectrumAction action = input.CurrentAction();
    // While notches are edited the pointer gets a plain yellow line and no read-out, and even that
    // goes away during a drag. The return keeps the normal cursor from being drawn as well.
    if (_view.notchEditEnabled) {
        if (action == SpectrumAction::None) {
            painter.setPen(PlainPen(FromArgb(0xFFFFFF00)));
            painter.drawLine(QPointF(x, 0), QPointF(x, bottom));
        }
        return;
    }
    if (action == SpectrumAction::None) {
        // The line is drawn only under the arrow shape; where the pointer has another shape, for
        // example for resizing, the text alone follows it.
        if (input.CursorType() == SpectrumCursor::Arrow) {
            painter.setPen(PlainPen(Light));
            painter.drawLine(QPointF(x, 0), QPointF(x, bottom));
        }
        // Over the frequency strip there is no level to read, and without a level scale y cannot
        // be converted to dB.
        if (y < bottom && _view.HasLevelScale()) {
            const QString text =
                QStringLiteral("%1 kHz %2 dB")
                    .arg(FormatOneOrTwoDecimals(static_cast<double>(_view.GetPlotFrequencyFromX(x)) / 1000.0),
                         FormatOneOrTwoDecimals(_view.GetPlotDbFromY(y)));
            DrawReadout(painter, text, x, y);
        }
        return;
    }
    // Of the drag actions only those that change the filter's width show a read-out.
    if (action == SpectrumAction::DragBandwidth || action == SpectrumAction::DragIndependentEdgeLower ||
        action == SpectrumAction::DrawIndependentEdgeUpper) {
        // Independent edges have no stored width, so it is their distance: 7,102,700 less
        // 7,100,000 reads 2.7 kHz.
        const double bandwidth =
            _view.filterType == SpectrumFilter::INDEPENDENT
                ? static_cast<double>(_view.cursorUpperFrequency - _view.cursorLowerFrequency)
                : static_cast<double>(_view.filterBandwidth);
        DrawReadout(painter, QStringLiteral("BW %1 kHz").arg(FormatOneOrTwoDecimals(bandwidth / 1000.0)), x,
                    y);
    }
}

void Spectrum::DrawNotchFilters(QPainter& painter) {
    const double bottom = _view.PlotBottom();
    const bool editing = _view.notchEditEnabled;
    for (const auto& [id, notch] : _view.notches) {
        // A notch is stored as an offset from the centre frequency and moves along with it: an
        // offset of -1500 at a centre of 7,100,000 is drawn at 7,098,500.
        const double nx = _view.GetPlotXFromFrequency(_view.centerFrequency + notch.offset);
        QColor colour = Qt::white;
        if (editing) {
            // Being selected wins over being highlighted, so a selected notch stays green with the
            // pointer on it; the others are blue.
            colour = id == _view.selectedNotch                ? FromArgb(0xFF008000)
                     : id == _interaction->HighlightedNotch() ? FromArgb(0xFFFF0000)
                                                              : FromArgb(0xFF0000FF);
        }
        QPen pen = PlainPen(colour);
        // Outside editing a notch is a white dash-dot line without flag or width; a solid line
        // means it can be edited.
        if (!editing) {
            pen.setStyle(Qt::DashDotLine);
        }
        painter.setPen(pen);
        painter.drawLine(QPointF(nx, 0), QPointF(nx, bottom));
        if (!editing) {
            continue;
        }
        painter.setPen(PlainPen(colour));
        painter.setBrush(Qt::NoBrush);
        // The flag hangs from the top edge to the right of the line, so the line marks its left
        // side and not its middle.
        painter.drawRect(QRectF(nx, 0, SpectrumNotchFlagWidth, SpectrumNotchFlagHeight));
        const QString text = QStringLiteral("%1Hz").arg(DisplayLocale().toString(notch.width));
        const QSizeF extent = MeasureText(text, 8);
        DrawText(painter, text, 8, Qt::white, QPointF(nx + 15 - extent.width() / 2, 6 - extent.height() / 2));
    }
}

void Spectrum::DrawMainFilter(QPainter& painter) {
    const SpectrumFilterCoordinates c = _view.GetMainFilterCoordinates();
    const double bottom = _view.PlotBottom();
    // Painted after the trace, so the passband tints it. The band and the centre line are switched
    // separately, and either can show without the other.
    if (_view.showMainFilter && bottom > 0) {
        FillPassband(painter, c, _view.height, bottom);
    }
    if (_plotShowMainFilterCenterLine) {
        DrawPassbandLines(painter, c, _view.filterType, bottom,
                          _interaction->CursorType() == SpectrumCursor::HorizontalResize,
                          _view.notchEditEnabled ? QColor(Qt::white) : FromArgb(0xFFFF0000), true);
    }
    if (_plotDrawStationIdentifier && !_plotStationIdentifier.isEmpty()) {
        const QSizeF extent = MeasureText(_plotStationIdentifier, 10);
        // The wanted place is centred on the frequency line with 30 pixels between the text and
        // the plot's bottom; the keep-out area can move it up or down from there, not sideways.
        const QPointF at = StationIdentifierPlace(
            QRectF(QPointF(c.frequencyLine - extent.width() / 2, bottom - extent.height() - 30), extent),
            _plotIdentifierKeepOut, bottom);
        DrawText(painter, _plotStationIdentifier, 10, Light, at);
    }
}

void Spectrum::DrawLabel(QPainter& painter) {
    if (!_plotEnableLabel || _plotLabel.isEmpty()) {
        return;
    }
    // Centred on the control's width and on y 50, whatever the text's height. paint draws this
    // last, so a translucent colour is used and the trace stays visible through it.
    const QSizeF extent = MeasureText(_plotLabel, 16);
    DrawText(painter, _plotLabel, 16, FromArgb(0x50808080),
             QPointF(_view.width / 2 - extent.width() / 2, 50 - extent.height() / 2));
}
