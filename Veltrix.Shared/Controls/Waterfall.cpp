/*
 * Shows rows of bins as a scrolling history made of texture tiles, under a painted child item that
 * carries the passband, the cursor label and the touch buttons. OnBinsReady queues a row and asks
 * for a redraw; updatePaintNode later takes the queue, writes the rows into _history and uploads
 * the tiles they touched. Pointer and wheel events go to the interaction object, which works on
 * the same _view and answers through InputRequests, mostly as signals to the host. The host's
 * property sets then change _view and repaint the overlay, without touching the history.
 */
#include "Waterfall.h"

#include <QtGui/QCursor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGNode>
#include <QtQuick/QSGTexture>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ControlPainting.h"
#include "PropertyChange.h"
#include "Veltrix.Shared/SaturatingCast.h"

using namespace ControlPainting;

namespace {

// The history's tiles: one texture per tile, shown by up to two image nodes (the second only for
// the tile that holds the wrap point).
//
// An (identity) transform node rather than a plain one: the software scene graph places nodes
// added later under their parent's recorded transform, and it records none for a plain node, so
// tiles rebuilt after a resize or a hidden spell were drawn at the window's origin.
class WaterfallNode final : public QSGTransformNode {
public:
    // The texture is owned here. The two nodes are raw pointers that Rebuild and the destructor
    // delete by hand, and both show the same texture.
    struct Tile {
        std::unique_ptr<QSGTexture> texture;
        QSGImageNode* first = nullptr;
        QSGImageNode* second = nullptr;
    };

    ~WaterfallNode() override {
        // The nodes do not own the textures; take them away before the textures go.
        removeAllChildNodes();
        for (Tile& tile : tiles) {
            delete tile.first;
            delete tile.second;
        }
    }

    // New nodes for every tile, each with its texture before it joins the tree (the software
    // renderer reads the texture as soon as a node is added).
    void Rebuild(QQuickWindow& window, const WaterfallHistory& history) {
        removeAllChildNodes();
        for (Tile& tile : tiles) {
            delete tile.first;
            delete tile.second;
        }
        // The old textures go only at this point, when the nodes that pointed at them are already
        // deleted.
        tiles.clear();
        tiles.resize(static_cast<size_t>(history.TileCount()));
        for (size_t i = 0; i < tiles.size(); ++i) {
            Tile& tile = tiles[i];
            tile.first = window.createImageNode();
            tile.second = window.createImageNode();
            for (QSGImageNode* node : {tile.first, tile.second}) {
                // Without this the scene graph would delete the nodes along with their parent, and
                // the deletes in this class would free them a second time.
                node->setFlag(QSGNode::OwnedByParent, false);
                node->setOwnsTexture(false);
                // Nearest filtering keeps neighbouring rows and columns from blending into each
                // other.
                node->setFiltering(QSGTexture::Nearest);
            }
            Upload(window, history, static_cast<int>(i));
        }
        Place(history);
        for (Tile& tile : tiles) {
            appendChildNode(tile.first);
            appendChildNode(tile.second);
        }
    }

    // Copies one tile's rows out of the history image into a new texture. Tile 2 starts at row 2 *
    // TileRows, and TileHeight gives the number of rows to take.
    void Upload(QQuickWindow& window, const WaterfallHistory& history, int index) {
        Tile& tile = tiles[static_cast<size_t>(index)];
        const int rows = history.TileHeight(index);
        const QImage image =
            history.Image().copy(0, index * WaterfallHistory::TileRows, history.Width(), rows);
        std::unique_ptr<QSGTexture> texture(window.createTextureFromImage(image));
        tile.first->setTexture(texture.get());
        tile.second->setTexture(texture.get());
        // Both nodes already point at the new texture when this assignment destroys the old one;
        // in the other order they would briefly hold a dangling pointer.
        tile.texture = std::move(texture);
    }

    // Moves the tiles without touching their pixels. A tile of 64 rows split into 40 and 24 shows
    // rows 0 to 39 at place.y through its first node and rows 40 to 63 at the top of the item
    // through its second.
    void Place(const WaterfallHistory& history) {
        const double width = history.Width();
        for (size_t i = 0; i < tiles.size(); ++i) {
            const Tile& tile = tiles[i];
            const WaterfallHistory::Placement place = history.Place(static_cast<int>(i));
            tile.first->setRect(QRectF(0, place.y, width, place.firstRows));
            tile.first->setSourceRect(QRectF(0, 0, width, place.firstRows));
            if (place.secondRows > 0) {
                tile.second->setRect(QRectF(0, 0, width, place.secondRows));
                tile.second->setSourceRect(QRectF(0, place.firstRows, width, place.secondRows));
            } else {
                // An empty rectangle hides the second node. Otherwise a tile that held the wrap
                // point earlier would go on drawing its old lower part.
                tile.second->setRect(QRectF());
            }
        }
    }

    std::vector<Tile> tiles;
};

}  // namespace

// Passes the interaction's requests on as signals, and handles just the repaint and the pointer
// shape itself. Nothing here writes to _view, so a requested frequency or bandwidth takes effect
// once the host sets the matching property.
class Waterfall::InputRequests final : public WaterfallRequests {
public:
    explicit InputRequests(Waterfall& owner) : _owner(owner) {}
    void FrequencyChanged(int64_t f) override { emit _owner.OnFrequencyChanged(f); }
    void BandwidthChanged(int32_t bw) override { emit _owner.OnBandwidthChanged(bw); }
    void CenterFrequencyChanged(int64_t f) override { emit _owner.OnCenterFrequencyChanged(f); }
    void ZoomOut() override { emit _owner.OnZoomOut(); }
    void ZoomIn() override { emit _owner.OnZoomIn(); }
    void Redraw() override { _owner.RedrawOverlay(); }
    void CursorChanged(SpectrumCursor cursor) override { _owner.setCursor(CursorShape(cursor)); }

private:
    Waterfall& _owner;
};

WaterfallOverlay::WaterfallOverlay(Waterfall& owner) : QQuickPaintedItem(&owner), _owner(owner) {
    // The overlay covers the whole item, so presses have to fall through it to the Waterfall
    // below.
    setAcceptedMouseButtons(Qt::NoButton);
}

void WaterfallOverlay::paint(QPainter* painter) {
    _owner.PaintOverlay(*painter);
}

// The interaction is constructed from _view and *_requests. Members are initialised in the order
// of their declaration, so both have to stay declared before _interaction.
Waterfall::Waterfall(QQuickItem* parent)
    : QQuickItem(parent),
      _requests(std::make_unique<InputRequests>(*this)),
      _interaction(std::make_unique<WaterfallInteraction>(_view, *_requests)),
      _palette(WaterfallPalette::GetPalette(0)),
      _typeFace(QGuiApplication::font()) {
    _view.span = WaterfallDefaultSpan;
    // The passband may shrink to nothing here; the drag and the buttons stop at 0.
    _view.filterBandwidthMin = 0;
    _bins.SetAveragingConstant(_plotAveragingValue);
    // The queue's limit is also the size of the array in updatePaintNode that collects the tiles
    // written, so the two must keep using the same constant.
    _bins.KeepPendingRows(MaxRowsPerFrame);
    // Qt calls updatePaintNode only for items that have this flag.
    setFlag(QQuickItem::ItemHasContents, true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setClip(true);
    // The overlay's constructor makes this item its parent, and Qt deletes it together with the
    // parent.
    _overlay = new WaterfallOverlay(*this);
}

Waterfall::~Waterfall() = default;

// Drawing waits for the next frame, so several rows may gather in the queue before updatePaintNode
// takes them.
void Waterfall::OnBinsReady(std::span<const uint8_t> row) {
    _bins.Push(row);
    ++_rowsReceived;
    _redraw.Request();
}

// The palette is copied and used from the next row written. Rows already in the history keep the
// colours they were drawn with, as they do after a change of contrast or gain.
void Waterfall::SetPaletteGradient(const WaterfallPaletteTable& palette) {
    _palette = palette;
}

void Waterfall::RedrawOverlay() {
    _overlay->update();
}

// SetZoom compares the clamped level, so asking for 20 at the maximum of 15 emits nothing. The
// signals follow the change, so their handlers see the new offset and scale.
void Waterfall::SetZoomLevel(int level) {
    if (!_view.SetZoom(level)) {
        return;
    }
    emit plotZoomLevelChanged();
    emit OnScaleChanged(_view.ViewOffset(), _view.scaleFactor, _view.zoom);
    RedrawOverlay();
}

// OnScaleChanged goes out just when the tuned frequency left the visible window and the view
// re-centred; the frequency signal goes out either way.
void Waterfall::SetFrequency(qint64 frequency) {
    if (_view.SetFrequency(frequency)) {
        emit OnScaleChanged(_view.ViewOffset(), _view.scaleFactor, _view.zoom);
    }
    emit plotFrequencyChanged();
    RedrawOverlay();
}

// The window moves along with the centre and ViewOffset stays the same, so no OnScaleChanged is
// needed.
void Waterfall::SetCenterFrequency(qint64 frequency) {
    _view.SetCenterFrequency(frequency);
    emit plotCenterFrequencyChanged();
    RedrawOverlay();
}

// Emits no signal, so two displays that follow each other's offset do not send it back and forth.
void Waterfall::AdoptViewOffset(qint64 offset) {
    if (_view.SetViewOffset(offset)) {
        RedrawOverlay();
    }
}

void Waterfall::SetAveraging(uint percent) {
    _plotAveragingValue = percent;
    _bins.SetAveragingConstant(percent);
    emit plotAveragingChanged();
}

void Waterfall::SetContrast(uint value) {
    _plotContrastValue = value;
    // A setting of 50 is neutral: it gives a factor of 1, while 0 gives 0 and 100 gives 2.
    _plotContrast = static_cast<float>(value) / 50.0f;
    emit plotContrastChanged();
}

void Waterfall::SetGain(uint value) {
    _plotGainValue = value;
    // The cast comes before the subtraction because the setting is unsigned: 20 becomes -30, where
    // unsigned arithmetic would wrap to a huge number.
    _plotGain = static_cast<float>(value) - 50.0f;
    emit plotGainChanged();
}

void Waterfall::setPlotWaterfallPaletteKey(const QString& value) {
    // No key yet differs from every text, the empty one included.
    if (value.isNull() != _paletteKey.isNull() || value != _paletteKey) {
        _paletteKey = value;
        emit plotWaterfallPaletteKeyChanged();
        emit OnRequestWaterfallPalette(value);
    }
}

void Waterfall::setPlotSpan(double value) {
    if (value != _plotSpanValue) {
        _plotSpanValue = value;
        _view.SetSpan(value);
        emit plotSpanChanged();
        RedrawOverlay();
    }
}

void Waterfall::setPlotCenterFrequency(qint64 value) {
    if (value != _view.centerFrequency) {
        SetCenterFrequency(value);
    }
}

void Waterfall::setPlotFrequency(qint64 value) {
    if (value != _view.frequency) {
        SetFrequency(value);
    }
}

void Waterfall::setPlotFilterBandwidth(int value) {
    SetProperty(*this, _view.filterBandwidth, value, &Waterfall::plotFilterBandwidthChanged,
                &Waterfall::RedrawOverlay);
}

void Waterfall::setPlotFilterType(int value) {
    // The check comes before the cast because GetMainFilterCoordinates has a case for each of the
    // four shapes and no default; another value would leave the edges and the width at 0.
    if (value < 0 || value > static_cast<int>(SpectrumFilter::INDEPENDENT)) {
        qWarning("Waterfall: filter type %d is not one of USB, LSB, DSB, INDEPENDENT; kept the current one",
                 value);
        return;
    }
    if (value != static_cast<int>(_view.filterType)) {
        _view.filterType = static_cast<SpectrumFilter>(value);
        emit plotFilterTypeChanged();
        RedrawOverlay();
    }
}

void Waterfall::setPlotStepSize(double value) {
    // A step of 0 is ignored and the last step stays in force.
    if (value != 0 && value != _view.frequencyStep) {
        _view.frequencyStep = value;
        emit plotStepSizeChanged();
    }
}

void Waterfall::setPlotStepEnabled(bool value) {
    SetProperty(*this, _view.stepEnabled, value, &Waterfall::plotStepEnabledChanged);
}

void Waterfall::setPlotStepSnapEnabled(bool value) {
    SetProperty(*this, _view.snapToStepEnabled, value, &Waterfall::plotStepSnapEnabledChanged);
}

void Waterfall::setPlotContrast(uint value) {
    if (value != _plotContrastValue) {
        SetContrast(value);
    }
}

void Waterfall::setPlotGain(uint value) {
    if (value != _plotGainValue) {
        SetGain(value);
    }
}

void Waterfall::setPlotAveraging(uint value) {
    if (value != _plotAveragingValue) {
        SetAveraging(value);
    }
}

void Waterfall::setPlotEnableTouchControls(bool value) {
    SetProperty(*this, _interaction->enableTouchControls, value, &Waterfall::plotEnableTouchControlsChanged,
                &Waterfall::RedrawOverlay);
}

void Waterfall::setPlotShowTouchControls(bool value) {
    SetProperty(*this, _interaction->showTouchControls, value, &Waterfall::plotShowTouchControlsChanged,
                &Waterfall::RedrawOverlay);
}

// The increment appears nowhere on the overlay, so a change needs no repaint.
void Waterfall::setPlotTouchBandwidthIncrement(uint value) {
    SetProperty(*this, _interaction->touchBandwidthIncrement, value,
                &Waterfall::plotTouchBandwidthIncrementChanged);
}

// ---- Rendering ----------------------------------------------------------------------------

QSGNode* Waterfall::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* /*data*/) {
    // With Qt's threaded renderer this runs on the render thread while the GUI thread waits, which
    // is what allows it to use the item's members. Sizes are rounded up so that a width of 799.5
    // is covered by 800 columns.
    const int width = static_cast<int>(std::ceil(this->width()));
    const int height = static_cast<int>(std::ceil(this->height()));
    if (width <= 0 || height <= 0 || window() == nullptr) {
        // Without a size or a window there is nothing to show. The next call then gets a null node
        // and builds a new one, while the history itself is kept.
        delete oldNode;
        return nullptr;
    }
    auto* node = static_cast<WaterfallNode*>(oldNode);
    bool rebuild = node == nullptr;
    if (node == nullptr) {
        node = new WaterfallNode;
    }
    // Resize stands first so that it runs in any case; after a true rebuild the || would skip it.
    // A new node is rebuilt even when the size is unchanged, because it has no tiles yet.
    rebuild = _history.Resize(width, height) || rebuild;
    // Every row that came since the last frame gets its line, so the waterfall moves at the
    // engine's row rate even when frames come less often than rows; each tile written is
    // uploaded once.
    std::array<int, MaxRowsPerFrame> written{};
    size_t tiles = 0;
    _bins.TakePending([&](std::span<const float> bins) {
        // A row whose length differs from the current width, as can happen around a resize, does
        // not match the history's columns, so it is neither written nor counted as drawn.
        if (bins.size() != static_cast<size_t>(width)) {
            return false;
        }
        const int tile = _history.WriteRow(bins, _palette, _plotContrast, _plotGain);
        ++_rowsDrawn;
        // Rows that land in tiles 3, 3 and 2 leave 3 and 2 in the list, which makes two uploads
        // instead of three. A negative index means there is no tile to upload.
        if (tile >= 0 &&
            std::find(written.begin(), written.begin() + tiles, tile) == written.begin() + tiles) {
            written[tiles++] = tile;
        }
        return true;
    });
    if (rebuild) {
        // Rebuild uploads all tiles from the history image, the rows just written included, so the
        // list of written tiles is not needed here.
        node->Rebuild(*window(), _history);
    } else {
        for (size_t i = 0; i < tiles; ++i) {
            node->Upload(*window(), _history, written[i]);
        }
    }
    // A new row shifts the whole history on screen, so the tiles are placed again even where their
    // pixels did not change.
    node->Place(_history);
    return node;
}

void Waterfall::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    _view.width = newGeometry.width();
    _view.height = newGeometry.height();
    _overlay->setSize(newGeometry.size());
    // The button layout gets the rounded-up size, the same width that DrawTouchControls works
    // with, while _view keeps the exact one.
    _interaction->ConfigureTouchButtons(std::ceil(newGeometry.width()), std::ceil(newGeometry.height()));
    update();
}

// The passband and the cursor appear while the interaction reports the pointer as active. The
// touch buttons do not depend on that and are painted last, on top.
void Waterfall::PaintOverlay(QPainter& painter) {
    if (!(_view.width > 0) || !(_view.height > 0)) {
        return;
    }
    if (_interaction->MouseActive()) {
        DrawPassband(painter);
        DrawTrackingCursor(painter);
    }
    if (_interaction->showTouchControls) {
        DrawTouchControls(painter);
    }
}

void Waterfall::DrawPassband(QPainter& painter) {
    const SpectrumFilterCoordinates c = _interaction->FilterCoordinates();
    FillPassband(painter, c, _view.height, _view.height);
    DrawPassbandLines(painter, c, _view.filterType, _view.height,
                      _interaction->CursorType() == SpectrumCursor::HorizontalResize, FromArgb(0xFFFF0000),
                      false);
}

void Waterfall::DrawTrackingCursor(QPainter& painter) {
    if (_interaction->showTouchControls) {
        return;
    }
    const int x = _interaction->MouseCursorX();
    const int y = _interaction->MouseCursorY();
    switch (_interaction->CurrentAction()) {
        case SpectrumAction::DragBandwidth:
            // The label shows the bandwidth held in _view, divided by 1000, so a value of 12500 is
            // formatted from 12.5. During a drag it therefore follows what the host has set.
            DrawCursorLabel(
                painter, _typeFace,
                QStringLiteral("BW %1 kHz").arg(FormatOneOrTwoDecimals(_view.filterBandwidth / 1000.0)), x, y,
                _view.width);
            break;
        case SpectrumAction::None:
            // The vertical line is drawn with the plain arrow alone; under another pointer shape
            // just the frequency label remains.
            if (_interaction->CursorType() == SpectrumCursor::Arrow) {
                painter.setPen(PlainPen(Light));
                painter.drawLine(QPointF(x, 0), QPointF(x, _view.height));
            }
            if (y < _view.height - WaterfallInteraction::BottomMargin) {
                const double kilohertz = static_cast<double>(_view.GetPlotFrequencyFromX(x)) / 1000.0;
                DrawCursorLabel(painter, _typeFace,
                                QStringLiteral("%1 kHz").arg(FormatOneOrTwoDecimals(kilohertz)), x, y,
                                _view.width);
            }
            break;
        default:
            break;
    }
}

// Paints each button as a faint rounded plate with its label. The looks table, the rectangles from
// TouchButtons and the numbers from TouchButtonState share one order, so a change to one of them
// has to be made in all three.
void Waterfall::DrawTouchControls(QPainter& painter) {
    const auto& buttons = _interaction->TouchButtons();
    const double bw = _interaction->TouchButtonWidth();
    const double w = std::ceil(_view.width);
    if (!(w > 2 * bw)) {
        return;
    }
    struct Look {
        const char* longLabel;
        const char* shortLabel;
        int glyph;  // 1 left arrow, 2 right arrow, 3 plus, 4 minus
    };
    static constexpr Look looks[] = {{"Tuning", " < Tune", 1}, {"Tuning", "Tune >", 2},
                                     {"Bandwidth", "< BW", 1}, {"Bandwidth", "BW >", 2},
                                     {"Zoom", "Zoom -", 4},    {"Zoom", "Zoom +", 3}};
    // With buttons 100 wide, an item of 200 shows none, one of 250 shows the first four, and one
    // of 320 has room for the zoom pair as well.
    const size_t count = w > 3 * bw ? 6 : 4;
    const QFont font = FontOfSize(_typeFace, 12);
    const QFontMetricsF metrics(font);
    for (size_t i = 0; i < count; ++i) {
        const WaterfallInteraction::Rect& r = buttons[i];
        const QRectF rect(r.x, r.y, r.width, r.height);
        // States count from 1, so button 0 matches state 1 and a state of 0 lights no button.
        const bool pressed =
            _interaction->MouseDown() && static_cast<size_t>(_interaction->TouchButtonState()) == i + 1;
        painter.setPen(Qt::NoPen);
        painter.setBrush(pressed ? QColor(Qt::blue) : QColor(Qt::black));
        painter.setOpacity(0.3);
        // The corner radius is half the side but at most 20, so a plate of 60 by 30 gets 20 across
        // and 15 down.
        painter.drawRoundedRect(rect, std::min(r.width / 2, 20.0), std::min(r.height / 2, 20.0));
        // Opacity stays set on the painter, so it is restored before the label, which would
        // otherwise come out just as faint.
        painter.setOpacity(1.0);
        const Look& look = looks[i];
        const double cx = r.x + r.width / 2;
        const double cy = r.y + r.height / 2;
        // A button taller than 80 has room for the long label at its top and a drawn symbol in the
        // middle. A lower one gets the short label alone, centred, with the direction or sign in
        // its text.
        if (r.height > 80) {
            const QString text = QString::fromLatin1(look.longLabel);
            DrawText(painter, font, text, Qt::white,
                     QPointF(cx - metrics.horizontalAdvance(text) / 2, r.y + 10));
            constexpr double g = 12.5;
            painter.setPen(PlainPen(Qt::white, 2));
            switch (look.glyph) {
                case 1:
                    // The two strokes meet at the arrow's tip, half of g left of the centre, and
                    // open to the right; case 2 is the mirror image.
                    painter.drawLine(QPointF(cx - g / 2, cy), QPointF(cx + g / 2, cy - g));
                    painter.drawLine(QPointF(cx - g / 2, cy), QPointF(cx + g / 2, cy + g));
                    break;
                case 2:
                    painter.drawLine(QPointF(cx + g / 2, cy), QPointF(cx - g / 2, cy - g));
                    painter.drawLine(QPointF(cx + g / 2, cy), QPointF(cx - g / 2, cy + g));
                    break;
                case 3:
                    painter.drawLine(QPointF(cx - g, cy), QPointF(cx + g, cy));
                    painter.drawLine(QPointF(cx, cy - g), QPointF(cx, cy + g));
                    break;
                default:
                    painter.drawLine(QPointF(cx - g, cy), QPointF(cx + g, cy));
                    break;
            }
        } else {
            const QString text = QString::fromLatin1(look.shortLabel);
            DrawText(painter, font, text, Qt::white,
                     QPointF(cx - metrics.horizontalAdvance(text) / 2, cy - metrics.height() / 2));
        }
    }
}

// ---- Input --------------------------------------------------------------------------------

void Waterfall::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    _interaction->PointerPressed(TruncateSaturating<int32_t>(p.x()), TruncateSaturating<int32_t>(p.y()));
    // Accepting the press makes this item the one that receives the moves and the release that
    // follow. The button is not passed on, so left and right act alike.
    event->accept();
}

void Waterfall::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // Mouse moves arrive here while a button is held and hover moves arrive when none is, which is
    // what the last argument tells the interaction.
    _interaction->PointerMoved(TruncateSaturating<int32_t>(p.x()), TruncateSaturating<int32_t>(p.y()), true);
    event->accept();
}

void Waterfall::mouseReleaseEvent(QMouseEvent* event) {
    _interaction->PointerReleased();
    QQuickItem::mouseReleaseEvent(event);
}

void Waterfall::hoverMoveEvent(QHoverEvent* event) {
    const QPointF p = event->position();
    _interaction->PointerMoved(TruncateSaturating<int32_t>(p.x()), TruncateSaturating<int32_t>(p.y()), false);
    QQuickItem::hoverMoveEvent(event);
}

void Waterfall::hoverLeaveEvent(QHoverEvent* event) {
    _interaction->PointerExited();
    QQuickItem::hoverLeaveEvent(event);
}

void Waterfall::wheelEvent(QWheelEvent* event) {
    // Qt gives the wheel angle in eighths of a degree, 120 for one click of a common mouse wheel;
    // touchpads can send smaller amounts.
    _interaction->WheelChanged(event->angleDelta().y());
    // An accepted wheel event goes no further, so a scrolling parent does not move at the same
    // time.
    event->accept();
}
