#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQuick/QQuickItem>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class MainRadioViewModel;
class IColourPaletteController;
class Spectrum;
class Waterfall;
class QQuickWindow;

// The code behind a receiver pane's view (the root of MainRadioView.qml): hands the engine's
// display rows to the spectrum and the waterfall, turns their gestures into the view model's
// tuning, keeps the view model told of the display width, throttles centre drags, steps the
// display levels on a level-axis drag, answers palette and gradient requests and fades a settings
// pop-up while one of its sliders moves. It also opens the pane's IQ file picker.
//
// The view leaves its view model's row event when it gets another view model and when it goes;
// leaving waits for a row being handed over on the engine's thread, so no row reaches a view
// (or its controls) that is gone.
class MainRadioView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(MainRadioViewBase)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)

public:
    static constexpr int MenuFadeIntervalMs = 1800;
    static constexpr int CenterFrequencyIntervalMs = 100;
    static constexpr double FadedOpacity = 0.5;
    static constexpr double RestoredOpacity = 0.85;

    explicit MainRadioView(QQuickItem* parent = nullptr);
    ~MainRadioView() override;
    MainRadioView(const MainRadioView&) = delete;
    MainRadioView& operator=(const MainRadioView&) = delete;

    QObject* viewModel() const;
    // The data context: a MainRadioViewModel, or anything else (then every handler that needs a
    // view model stays inert).
    void setViewModel(QObject* value);
    // The attached view model; empty while the data context is none.
    MainRadioViewModel* ViewModel() const;

    // The palettes and gradients the controls ask for; the process's controller unless set.
    void SetPalettes(IColourPaletteController* palettes);

    // The window that holds the view; throws std::runtime_error "Invalid owner" without one.
    QQuickWindow* GetTopLevel() const;

    // Handlers, public for the tests that drive them as the controls would.
    void DisplayWidthChanged();
    void CenterFrequencyChanged(qint64 frequency);
    void CenterFrequencyTimerTick();
    void AxisPositionChanged(bool increase, bool top);
    void TunedFrequencyChanged(qint64 frequency);
    void FilterBandwidthChanged(int bandwidth);
    void ViewScaleChanged(qint64 offset, int zoom, float scale);
    void ViewOffsetChanged(qint64 offset);
    void WaterfallZoom(bool zoomIn);
    void SetZoomLevel(int level);
    void AGC_ValueChanged();
    void Device_ValueChanged(QObject* slider);
    void Display_ValueChanged();
    void Timer_Tick();

    const QTimer& CenterFrequencyTimer() const { return _centerFrequencyTimer; }
    const QTimer& MenuFadeTimer() const { return _menuFadeTimer; }
    QString PopupName() const { return _popupName; }
    Spectrum* SpectrumControl() const { return _spectrum; }
    Waterfall* WaterfallControl() const { return _waterfall; }
    // The rows the waterfall has drawn so far (rows that came faster than frames merge).
    uint64_t WaterfallRowsDrawn() const;
    uint64_t WaterfallRowsDropped() const;

signals:
    void viewModelChanged();
    // A dragged centre frequency went to the view model (at most once per interval).
    void centerFrequencyDragged(quint64 frequency);

protected:
    void componentComplete() override;

private:
    class FilePicker;

    void FindNamedElements();
    void WireControls();
    void WireSliders();
    void Attach(MainRadioViewModel* viewModel);
    // The view model's notches onto the spectrum.
    void ShowNotches();
    void Detach();
    void SubscribeRows();
    void RequestWaterfallPalette(const QString& key);
    // On the engine's thread: the same row to the spectrum, then to the waterfall.
    void HandRow(std::span<const uint8_t> row);
    // The waterfall's side (MainRadioViewWaterfall.cpp).
    void FindWaterfall();
    void WireWaterfall();
    void HandRowToWaterfall(std::span<const uint8_t> row);
    // The pane's two displays and the engine's rows keep one window: what one display reports
    // goes to the view model and is shown by the other display as well.
    void SpectrumScaleChanged(qint64 offset, int zoom, float scale);
    void WaterfallScaleChanged(qint64 offset, int zoom, float scale);
    void AdoptWaterfallViewOffset(qint64 offset);
    // Once started, the window the spectrum shows goes to the engine: its reports made while the
    // device was stopped or starting were left out.
    void ReportDisplayedView();
    void SetWaterfallPalette(const std::array<uint32_t, 256>& palette);
    void RequestSpectrumGradient(const QString& key);
    void Fade(QObject* border, const char* popupName);
    void AgcSliderMoved(QObject*) { AGC_ValueChanged(); }
    void DisplaySliderMoved(QObject*) { Display_ValueChanged(); }
    QObject* Named(const char* name) const;
    static bool PopupOpen(const QObject* popup);

    QTimer _menuFadeTimer;
    QTimer _centerFrequencyTimer;
    QString _popupName;
    uint64_t _newCenterFrequency = 0;

    QPointer<QObject> _dataContext;
    // The view model's header and the waterfall's do not meet in one file: the pointer is kept
    // with a guard that empties when the view model goes.
    MainRadioViewModel* _viewModel = nullptr;
    QPointer<QObject> _viewModelGuard;
    uint64_t _rowToken = 0;
    QMetaObject::Connection _zoomConnection;
    QMetaObject::Connection _notchConnection;
    QMetaObject::Connection _startedConnection;
    std::shared_ptr<FilePicker> _picker;
    IColourPaletteController* _palettes = nullptr;

    // Named elements (empty when the tree does not hold them).
    Spectrum* _spectrum = nullptr;
    Waterfall* _waterfall = nullptr;
    QQuickItem* _waterfallItem = nullptr;
    QPointer<QQuickItem> _digits;
    QPointer<QObject> _devicePopup;
    QPointer<QObject> _deviceBorder;
    QPointer<QObject> _agcPopup;
    QPointer<QObject> _agcBorder;
    QPointer<QObject> _displayPopup;
    QPointer<QObject> _displayBorder;
    QPointer<QObject> _ifGainSlider;
    bool _wired = false;
};
