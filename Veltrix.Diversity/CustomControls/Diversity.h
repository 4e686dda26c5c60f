#pragma once

#include <QtQml/qqmlregistration.h>
#include <QBrush>
#include <QPen>
#include <QQuickPaintedItem>

// The diversity combining as a vector on a polar pad: direction the phase, length the amplitude
// (0 to 2). A press or a drag proposes new values through OnAmplitudeChanged and OnPhaseChanged;
// the pad never changes its own values, which come back from its owner. A right-button press
// toggles follow mode, in which plain pointer moves keep proposing values.
class Diversity : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // QML takes a capitalised name in a declaration for an attached object: the values are set
    // under lower-case names.
    Q_PROPERTY(float diversityAmplitude READ DiversityAmplitude WRITE SetDiversityAmplitude)
    Q_PROPERTY(float diversityPhase READ DiversityPhase WRITE SetDiversityPhase)
    Q_PROPERTY(bool diversityLockAmplitude READ DiversityLockAmplitude WRITE SetDiversityLockAmplitude)
    Q_PROPERTY(bool diversityLockPhase READ DiversityLockPhase WRITE SetDiversityLockPhase)
    Q_PROPERTY(float diversityAmplitudeStep READ DiversityAmplitudeStep WRITE SetDiversityAmplitudeStep)
    Q_PROPERTY(float diversityPhaseStep READ DiversityPhaseStep WRITE SetDiversityPhaseStep)

public:
    explicit Diversity(QQuickItem* parent = nullptr);

    float DiversityAmplitude() const { return amplitude_; }
    void SetDiversityAmplitude(float value);
    float DiversityPhase() const { return phase_; }
    void SetDiversityPhase(float value);
    bool DiversityLockAmplitude() const { return lockAmplitude_; }
    void SetDiversityLockAmplitude(bool value);
    bool DiversityLockPhase() const { return lockPhase_; }
    void SetDiversityLockPhase(bool value);
    float DiversityAmplitudeStep() const { return amplitudeStep_; }
    void SetDiversityAmplitudeStep(float value);
    float DiversityPhaseStep() const { return phaseStep_; }
    void SetDiversityPhaseStep(float value);

    bool FollowMode() const { return follow_; }

    void paint(QPainter* painter) override;
    void CalculateValues();

signals:
    void OnAmplitudeChanged(float value);
    void OnPhaseChanged(float value);

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawController(QPainter* painter);
    void OnPointerMoved(QPointF position);
    void OnPointerExited();

    float amplitude_ = 0;
    float phase_ = 0;
    bool lockAmplitude_ = false;
    bool lockPhase_ = false;
    float amplitudeStep_ = 0;
    float phaseStep_ = 0;
    int amplitudeDecimals_ = 0;
    int phaseDecimals_ = 0;
    double pointerX_ = 0;
    double pointerY_ = 0;
    bool hover_ = false;
    bool pressed_ = false;
    bool follow_ = false;

    QBrush background_;
    QPen ringPen_;
    QPen crossHairPen_;
    QPen vectorPen_;
    QPen markerPen_;
};
