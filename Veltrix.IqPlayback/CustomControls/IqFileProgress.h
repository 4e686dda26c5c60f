#pragma once

#include <QtQml/qqmlregistration.h>
#include <QBrush>
#include <QColor>
#include <QQuickPaintedItem>
#include <cstdint>

#include "Veltrix.IqPlayback/CustomControls/IqFileProgressGeometry.h"

// How far playback has run through the file; a press or a drag on the bar picks a new position.
// It knows nothing of devices: the pane binds the two times and seeks on positionPicked.
class IqFileProgress : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // QML takes a capitalised name in a declaration for an attached object: the two times are
    // set under their lower-case names.
    Q_PROPERTY(quint32 totalTimeSeconds READ TotalTimeSeconds WRITE SetTotalTimeSeconds)
    Q_PROPERTY(quint32 currentTimeSeconds READ CurrentTimeSeconds WRITE SetCurrentTimeSeconds)
    // The fill's colour, given once when the bar is made (later theme changes do not reach it).
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)

public:
    static constexpr QRgb TrackColour = 0xFF5C5C5C;
    static constexpr QRgb DefaultFillColour = 0xFF0078D7;

    explicit IqFileProgress(QQuickItem* parent = nullptr);

    quint32 TotalTimeSeconds() const { return total_; }
    // A new total starts the drawn position again from 0.
    void SetTotalTimeSeconds(quint32 value);
    quint32 CurrentTimeSeconds() const { return current_; }
    void SetCurrentTimeSeconds(quint32 value);
    QColor fillColor() const { return fill_.color(); }
    void setFillColor(const QColor& value);

    void paint(QPainter* painter) override;

signals:
    void positionPicked(quint32 seconds);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void UpdatePosition(std::optional<uint32_t> seconds);

    quint32 total_ = 0;
    quint32 current_ = 0;
    QBrush track_{QColor::fromRgba(TrackColour)};
    QBrush fill_{QColor::fromRgba(DefaultFillColour)};
    iq_file_progress::PointerInput input_;
};
