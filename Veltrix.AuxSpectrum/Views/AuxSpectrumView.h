#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQuick/QQuickItem>
#include <array>
#include <cstdint>
#include <span>

class AuxSpectrumViewModel;
class Spectrum;
class Waterfall;

// The "Aux SP" pane's code behind (the root of AuxSpectrumView.qml): hands the model's rows to the
// spectrum and the waterfall on the engine's thread, turns the spectrum's edge, notch, level-axis
// and zoom gestures into model calls, keeps the model told of the spectrum's width, answers palette
// and gradient requests and fades a settings pop-up while one of its sliders moves.
//
// Tuning gestures of the controls stay unanswered: this pane shows a channel, it does not tune.
// The view leaves its model's row event when it gets another model and when it goes; leaving
// waits for a row being handed over, so no row reaches controls that are gone.
class AuxSpectrumView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AuxSpectrumViewBase)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)

public:
    static constexpr int FadeIntervalMs = 1800;
    static constexpr double FadedOpacity = 0.5;
    static constexpr double RestoredOpacity = 0.85;
    // The width of an inserted notch, in Hz.
    static constexpr uint32_t NotchBandwidth = 100;

    explicit AuxSpectrumView(QQuickItem* parent = nullptr);
    ~AuxSpectrumView() override;
    AuxSpectrumView(const AuxSpectrumView&) = delete;
    AuxSpectrumView& operator=(const AuxSpectrumView&) = delete;

    QObject* viewModel() const { return dataContext_; }
    // The data context: an AuxSpectrumViewModel, or anything else (then the view stays inert).
    void setViewModel(QObject* value);
    AuxSpectrumViewModel* ViewModel() const;

    // Handlers, public for the tests that drive them as the controls would.
    void DisplayWidthChanged();
    void AxisPositionChanged(bool increase, bool top);
    void Timer_Tick();

public slots:
    void Display_ValueChanged();

public:
    const QTimer& FadeTimer() const { return fadeTimer_; }
    Spectrum* SpectrumControl() const { return spectrum_; }
    Waterfall* WaterfallControl() const { return waterfall_; }

signals:
    void viewModelChanged();

protected:
    void componentComplete() override;

private:
    void Attach(AuxSpectrumViewModel* model);
    void Detach();
    void SubscribeRows();
    void FindNamedElements();
    void WireControls();
    void ShowNotches();

public:
    void RequestWaterfallPalette(const QString& key);

private:
    void RequestSpectrumGradient(const QString& key);
    // On the engine's thread: the same row to the spectrum, then to the waterfall.
    void HandRow(std::span<const uint8_t> row);
    QObject* Named(const char* name) const;
    // The waterfall's side (AuxSpectrumViewWaterfall.cpp): the model's header and the waterfall's
    // do not meet in one file, each declaring a palette enumeration.
    void FindWaterfall();
    void WireWaterfall();
    void HandRowToWaterfall(std::span<const uint8_t> row);
    void SetWaterfallPalette(const std::array<uint32_t, 256>& palette);

    QTimer fadeTimer_;
    QPointer<QObject> dataContext_;
    QPointer<AuxSpectrumViewModel> viewModel_;
    uint64_t rowToken_ = 0;
    QMetaObject::Connection zoomConnection_;
    QMetaObject::Connection notchConnection_;
    bool wired_ = false;

    Spectrum* spectrum_ = nullptr;
    Waterfall* waterfall_ = nullptr;
    QPointer<QObject> displayPopup_;
    QPointer<QObject> displayBorder_;
    QPointer<QObject> noiseBlankerPopup_;
    QPointer<QObject> noiseBlankerBorder_;
};
