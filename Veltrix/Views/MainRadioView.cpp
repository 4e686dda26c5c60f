/*
 * Connects the receiver pane's QML controls to its MainRadioViewModel, in both directions.
 * componentComplete() finds the named controls, wires them once and then subscribes to spectrum
 * rows; Attach() and Detach() tie and untie a view model, before or after that point. Rows arrive
 * on the engine's thread and go to the spectrum and the waterfall, while drags, clicks and zooms
 * come back as tuned frequency, filter width, centre frequency and view window. Two timers serve
 * the controls: one thins out centre frequency drags, the other restores a settings popup that was
 * faded while its slider moved.
 */
#include "MainRadioView.h"

#include <QFuture>
#include <QUrl>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <stdexcept>

#include "Digits.h"
#include "IqFileDialog.h"
#include "Spectrum.h"
#include "Veltrix/Controllers/ColourPaletteControllerSingleton.h"
#include "Veltrix/Controllers/IColourPaletteController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/ViewModels/IqFilePicker.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/Views/NamedElements.h"

namespace {

// The grouping decides which handler WireSliders() gives a slider, and so which popup fades. The
// names must match those in the QML, as a slider that is not found is passed over.
const char* const AgcSliders[] = {"SetPointSlider", "AGCAttackSlider", "AGCDecaySlider",
                                  "AGCDecayDelaySlider", "AGCDecayThresholdSlider"};
const char* const DeviceSliders[] = {"IFGainSlider", "RFGainSlider"};
const char* const DisplaySliders[] = {
    "FFTRateSlider",          "RefLevelSlider",      "BottomLevelSlider",      "SpectrumAverageSlider",
    "WaterfallAverageSlider", "WaterfallGainSlider", "WaterfallContrastSlider"};

// The file picker of the toolkit, made in the view's window so that it is modal to it.
const char* const FileDialogQml = R"qml(
import QtQuick
import QtQuick.Dialogs
FileDialog {
    title: "Select IQ File"
    nameFilters: ["Wav Files (*.wav)"]
    fileMode: FileDialog.OpenFile
}
)qml";

// A template, so that the same step works on both concrete controller types AxisPositionChanged()
// tells apart. Each call moves one end of the axis by one: a bottom level of -100 becomes -99 with
// increase set and -101 without.
template <typename Controller>
void StepDisplayLevel(Controller& controller, bool increase, bool top) {
    const int32_t level = top ? controller.DisplayTopLevel() : controller.DisplayBottomLevel();
    const int32_t next = level + (increase ? 1 : -1);
    if (top) {
        if (next != controller.DisplayTopLevel()) {
            controller.UpdateDisplayTopLevel(next);
        }
    } else if (next != controller.DisplayBottomLevel()) {
        controller.UpdateDisplayBottomLevel(next);
    }
}

}  // namespace

// The pane's IQ file picker: the toolkit's file dialog over the view's window. It holds the view
// weakly: a picker whose view went answers "Invalid owner".
class MainRadioView::FilePicker : public IqFilePicker {
public:
    explicit FilePicker(MainRadioView* view) : view_(view) {}

    // The path is kept for every later opening until another replaces it; an empty path leaves the
    // dialog at its own start.
    void SuggestFile(const QString& path) override { suggested_ = path; }

    QFuture<QString> OpenIQFileDialogAsync() override {
        return OpenIqFileDialog(view_.data(), FileDialogQml,
                                QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/IqFileDialog.qml")), suggested_);
    }

private:
    QPointer<MainRadioView> view_;
    QString suggested_;
};

// Calls its view's handler when a slider's value changes (by the user or by a binding).
class SliderRelay : public QObject {
    Q_OBJECT
public:
    // Being a child of the slider, the relay dies with it, so the slider pointer held in the
    // callback cannot outlive its object.
    SliderRelay(QObject* slider, std::function<void()> changed)
        : QObject(slider), changed_(std::move(changed)) {}
public slots:
    void Changed() { changed_(); }

private:
    std::function<void()> changed_;
};

MainRadioView::MainRadioView(QQuickItem* parent) : QQuickItem(parent) {
    _menuFadeTimer.setInterval(MenuFadeIntervalMs);
    _menuFadeTimer.setSingleShot(false);
    connect(&_menuFadeTimer, &QTimer::timeout, this, &MainRadioView::Timer_Tick);
    _centerFrequencyTimer.setInterval(CenterFrequencyIntervalMs);
    connect(&_centerFrequencyTimer, &QTimer::timeout, this, &MainRadioView::CenterFrequencyTimerTick);
}

MainRadioView::~MainRadioView() {
    // Before the controls go: a row on the engine's thread may be inside them now.
    Detach();
}

QObject* MainRadioView::viewModel() const {
    return _dataContext;
}

// The old view model is released before the new one is tied, so the signals and rows of two never
// mix. An object of another type is still kept and announced as the data context, but nothing is
// attached to it.
void MainRadioView::setViewModel(QObject* value) {
    if (_dataContext == value) {
        return;
    }
    Detach();
    _dataContext = value;
    if (auto* viewModel = qobject_cast<MainRadioViewModel*>(value)) {
        Attach(viewModel);
    }
    emit viewModelChanged();
}

// Held as a plain pointer, so the controller must live as long as it is set here. It affects later
// palette requests only; null goes back to the shared instance.
void MainRadioView::SetPalettes(IColourPaletteController* palettes) {
    _palettes = palettes;
}

// Handlers ask here on each call instead of keeping the pointer, because the view model can be
// replaced or destroyed while the controls stay wired.
MainRadioViewModel* MainRadioView::ViewModel() const {
    return _viewModelGuard ? _viewModel : nullptr;
}

// May run before the QML tree is complete. The spectrum is unknown then, so the width, the notches
// and the row subscription are passed over here, and componentComplete() makes up for all three.
void MainRadioView::Attach(MainRadioViewModel* viewModel) {
    _viewModel = viewModel;
    _viewModelGuard = viewModel;
    _picker = std::make_shared<FilePicker>(this);
    viewModel->SetIqFilePicker(_picker);
    if (_spectrum) {
        viewModel->SetMainDisplayWidth(_spectrum->width());
    }
    // Rows go to the controls once they are known (the tree is complete); the controls are
    // children of this view and outlive the subscription (see Detach).
    if (isComponentComplete()) {
        SubscribeRows();
    }
    _zoomConnection =
        connect(viewModel, &MainRadioViewModel::OnZoomChanged, this, &MainRadioView::SetZoomLevel);
    _notchConnection =
        connect(viewModel, &MainRadioViewModel::NotchesChanged, this, &MainRadioView::ShowNotches);
    // Queued: the device start that raised it finishes first (it sets and resets the view).
    _startedConnection = connect(viewModel, &MainRadioViewModel::StartedChanged, this, [this] {
        if (ViewModel() && ViewModel()->Started()) {
            QMetaObject::invokeMethod(this, &MainRadioView::ReportDisplayedView, Qt::QueuedConnection);
        }
    });
    ShowNotches();
}

void MainRadioView::ShowNotches() {
    if (!_spectrum) {
        return;
    }
    // The whole map is rebuilt from the view model, so a removed notch disappears by being absent,
    // and without a view model the map is empty. Comparing first spares the spectrum a change that
    // alters nothing.
    SpectrumNotchMap shown;
    if (MainRadioViewModel* viewModel = ViewModel()) {
        for (const auto& [id, notch] : viewModel->DisplayedNotches()) {
            shown[id] = {notch.offset, notch.width};
        }
    }
    if (shown != _spectrum->plotActiveNotches()) {
        _spectrum->setPlotActiveNotches(shown);
    }
}

// Called from both Attach() and componentComplete(), whichever finds the view ready. A token of 0
// means not subscribed, and testing it keeps each row from being handed over twice.
void MainRadioView::SubscribeRows() {
    if (MainRadioViewModel* viewModel = ViewModel(); viewModel && _rowToken == 0) {
        _rowToken =
            viewModel->OnMainFftAvailable().Subscribe([this](std::span<const uint8_t> row) { HandRow(row); });
    }
}

void MainRadioView::Detach() {
    if (_viewModelGuard) {
        // Waits for a row being handed over on the engine's thread.
        ViewModel()->OnMainFftAvailable().Unsubscribe(_rowToken);
        disconnect(_zoomConnection);
        disconnect(_notchConnection);
        disconnect(_startedConnection);
        // A view made for the same view model (a pane floated or docked back) may have set its
        // own picker already: only this view's own goes.
        if (ViewModel()->IqFilePickerInUse() == _picker) {
            ViewModel()->SetIqFilePicker(nullptr);
        }
    }
    // Back to 0, so that SubscribeRows() accepts the next view model.
    _rowToken = 0;
    _picker.reset();
    _viewModel = nullptr;
    _viewModelGuard = nullptr;
}

// The order matters: wiring needs the controls found, and the row subscription comes last because
// rows arrive on another thread and read the pointers set here.
void MainRadioView::componentComplete() {
    QQuickItem::componentComplete();
    FindNamedElements();
    WireControls();
    WireSliders();
    if (MainRadioViewModel* viewModel = ViewModel(); viewModel && _spectrum) {
        viewModel->SetMainDisplayWidth(_spectrum->width());
    }
    ShowNotches();
    SubscribeRows();
}

QObject* MainRadioView::Named(const char* name) const {
    return named_elements::Find(*this, name, QObject::staticMetaObject);
}

// The casts give null for an element of another type, which is why the code using these pointers
// tests them first.
void MainRadioView::FindNamedElements() {
    _spectrum = qobject_cast<Spectrum*>(Named("Spectrum"));
    FindWaterfall();
    _digits = qobject_cast<QQuickItem*>(Named("Digits"));
    _devicePopup = Named("DevicePopup");
    _deviceBorder = Named("DeviceSettingsPopupBorder");
    _agcPopup = Named("AGCPopup");
    _agcBorder = Named("AGCSettingsPopupBorder");
    _displayPopup = Named("DisplayPopup");
    _displayBorder = Named("DisplaySettingsPopupBorder");
    _ifGainSlider = Named("IFGainSlider");
}

// Runs once in the life of the view. The handlers look up the current view model themselves, so
// the connections stay good when it changes; wiring again would make each signal act twice.
void MainRadioView::WireControls() {
    if (_wired) {
        return;
    }
    _wired = true;
    if (_spectrum) {
        connect(_spectrum, &QQuickItem::widthChanged, this, &MainRadioView::DisplayWidthChanged);
        connect(_spectrum, &Spectrum::OnRequestSpectrumGradient, this,
                &MainRadioView::RequestSpectrumGradient);
        connect(_spectrum, &Spectrum::OnAxisDragChanged, this, &MainRadioView::AxisPositionChanged);
        connect(_spectrum, &Spectrum::OnFrequencyChanged, this, &MainRadioView::TunedFrequencyChanged);
        connect(_spectrum, &Spectrum::OnBandwidthChanged, this, &MainRadioView::FilterBandwidthChanged);
        connect(_spectrum, &Spectrum::OnCenterFrequencyChanged, this, &MainRadioView::CenterFrequencyChanged);
        connect(_spectrum, &Spectrum::OnScaleChanged, this, &MainRadioView::SpectrumScaleChanged);
        // The waterfall takes the offset first, so both plots show the same window even while the
        // device is stopped and the view model is not told.
        connect(_spectrum, &Spectrum::OnDisplayOffsetChanged, this, [this](qint64 offset) {
            AdoptWaterfallViewOffset(offset);
            ViewOffsetChanged(offset);
        });
        connect(_spectrum, &Spectrum::OnInsertNotch, this, [this](qint64 offset) {
            if (ViewModel()) {
                ViewModel()->InsertNotchAt(offset);
            }
        });
        connect(_spectrum, &Spectrum::OnRemoveNotch, this, [this](uint id) {
            if (ViewModel()) {
                ViewModel()->RemoveNotch(id);
            }
        });
        connect(_spectrum, &Spectrum::OnNotchOffsetChanged, this, [this](uint id, qint64 offset) {
            if (ViewModel()) {
                ViewModel()->MoveNotch(id, offset);
            }
        });
        connect(_spectrum, &Spectrum::OnNotchBandwidthChanged, this, [this](uint id, uint width) {
            if (ViewModel()) {
                ViewModel()->SetNotchBandwidth(id, width);
            }
        });
        connect(_spectrum, &Spectrum::OnSelectedNotchChanged, this, [this](uint id) {
            if (ViewModel()) {
                ViewModel()->SetSelectedNotch(id);
            }
        });
        // A gradient key set before the wiring asked with nobody listening.
        if (!_spectrum->plotSpectrumGradientKey().isEmpty()) {
            RequestSpectrumGradient(_spectrum->plotSpectrumGradientKey());
        }
    }
    WireWaterfall();
    // The digits give an unsigned frequency, but the handler is shared with the spectrum, whose
    // axis can yield negative ones, hence the signed parameter.
    if (auto* digits = qobject_cast<Digits*>(_digits)) {
        connect(digits, &Digits::OnFrequencyChanged, this,
                [this](quint64 frequency) { TunedFrequencyChanged(static_cast<qint64>(frequency)); });
    }
}

void MainRadioView::WireSliders() {
    const auto each = [this](const auto& names, auto handler) {
        for (const char* name : names) {
            QObject* slider = Named(name);
            // The sliders are known only as QObjects, so the signal is looked up by its text at
            // run time. A missing slider, or one without valueChanged(), is skipped and the rest
            // are still connected.
            const int signal = slider ? slider->metaObject()->indexOfSignal("valueChanged()") : -1;
            if (signal < 0) {
                continue;
            }
            auto* relay = new SliderRelay(slider, [this, slider, handler] { (this->*handler)(slider); });
            connect(slider, SIGNAL(valueChanged()), relay, SLOT(Changed()));
        }
    };
    each(AgcSliders, &MainRadioView::AgcSliderMoved);
    each(DeviceSliders, &MainRadioView::Device_ValueChanged);
    each(DisplaySliders, &MainRadioView::DisplaySliderMoved);
}

QQuickWindow* MainRadioView::GetTopLevel() const {
    QQuickWindow* top = window();
    if (!top) {
        throw std::runtime_error("Invalid owner");
    }
    return top;
}

// The stored width is read again for the second test, after the spectrum's may have been written.
// With a spectrum 800 wide and a waterfall 780 wide, the last width handed over is therefore 780.
void MainRadioView::DisplayWidthChanged() {
    if (!ViewModel()) {
        return;
    }
    if (_spectrum && _spectrum->width() != ViewModel()->MainDisplayWidth()) {
        ViewModel()->SetMainDisplayWidth(_spectrum->width());
    }
    if (_waterfallItem && _waterfallItem->width() != ViewModel()->MainDisplayWidth()) {
        ViewModel()->SetMainDisplayWidth(_waterfallItem->width());
    }
}

void MainRadioView::CenterFrequencyChanged(qint64 frequency) {
    _newCenterFrequency = static_cast<uint64_t>(frequency);
    if (!_centerFrequencyTimer.isActive()) {
        _centerFrequencyTimer.start();
    }
}

void MainRadioView::CenterFrequencyTimerTick() {
    // Zero stands for nothing waiting.
    if (_newCenterFrequency != 0) {
        if (ViewModel()) {
            ViewModel()->CenterFrequencyDragged(_newCenterFrequency);
            emit centerFrequencyDragged(_newCenterFrequency);
        }
        _newCenterFrequency = 0;
    }
    // The timer repeats by itself; stopping it lets the next drag start a full interval.
    _centerFrequencyTimer.stop();
}

void MainRadioView::AxisPositionChanged(bool increase, bool top) {
    if (!ViewModel()) {
        return;
    }
    IRadioDeviceController* controller = ViewModel()->Controller();
    // The levels are reached through the concrete classes, so a controller of any other type, or
    // none, leaves the axis alone.
    if (auto* device = dynamic_cast<RadioDeviceController*>(controller)) {
        StepDisplayLevel(*device, increase, top);
    } else if (auto* receiver = dynamic_cast<VirtualReceiverController*>(controller)) {
        StepDisplayLevel(*receiver, increase, top);
    }
}

void MainRadioView::TunedFrequencyChanged(qint64 frequency) {
    // A click, drag or step left of 0 Hz (the axis has room there before anything is opened, or
    // around a centre near 0) asks for 0 Hz, as a centre drag stops there: taken as unsigned it
    // would be a frequency of some 18 EHz, tuned and stored.
    if (ViewModel()) {
        ViewModel()->SetDeviceTunedFrequency(static_cast<quint64>(std::max<qint64>(frequency, 0)));
    }
}

// A negative width is dropped, since -1 taken as unsigned would ask for 4294967295.
void MainRadioView::FilterBandwidthChanged(int bandwidth) {
    if (ViewModel() && bandwidth >= 0) {
        ViewModel()->SetFilterBandwidth(static_cast<uint>(bandwidth));
    }
}

void MainRadioView::ViewScaleChanged(qint64 offset, int zoom, float scale) {
    // Stopped, the spectrum reports the window it has before the stored one is bound to it (a new
    // view meets the stored tuned frequency unzoomed): that must not replace the view the next
    // start restores.
    if (!ViewModel() || !ViewModel()->Started()) {
        return;
    }
    ViewModel()->SetViewOffset(offset);
    ViewModel()->SetViewScale(scale);
    // A negative zoom is raised to 0 before the cast, which would otherwise turn it into a huge
    // level.
    ViewModel()->SetViewZoom(static_cast<uint>(std::max(zoom, 0)));
}

void MainRadioView::SpectrumScaleChanged(qint64 offset, int zoom, float scale) {
    AdoptWaterfallViewOffset(offset);
    ViewScaleChanged(offset, zoom, scale);
}

// The mirror of SpectrumScaleChanged(): the plot that was moved passes its offset to the other
// one, then both take the same way to the view model. The offset is shared even while stopped,
// when ViewScaleChanged() returns early.
void MainRadioView::WaterfallScaleChanged(qint64 offset, int zoom, float scale) {
    if (_spectrum) {
        _spectrum->AdoptViewOffset(offset);
    }
    ViewScaleChanged(offset, zoom, scale);
}

// Changes made while stopped were not passed on by ViewScaleChanged(), so after a start the window
// on screen is reported once. It runs from a queued call, and the device may have stopped again in
// between, hence the second test of Started().
void MainRadioView::ReportDisplayedView() {
    if (!_spectrum || !ViewModel() || !ViewModel()->Started()) {
        return;
    }
    const SpectrumView& shown = _spectrum->View();
    AdoptWaterfallViewOffset(shown.ViewOffset());
    ViewScaleChanged(shown.ViewOffset(), shown.zoom, shown.scaleFactor);
}

void MainRadioView::ViewOffsetChanged(qint64 offset) {
    if (ViewModel() && ViewModel()->Started()) {
        ViewModel()->SetViewOffset(offset);
    }
}

void MainRadioView::WaterfallZoom(bool zoomIn) {
    if (!ViewModel()) {
        return;
    }
    Command* command = zoomIn ? ViewModel()->ZoomInCommand() : ViewModel()->ZoomOutCommand();
    if (command) {
        command->execute();
    }
}

// Runs on the engine's thread for each row. It relies on Detach() having waited for it before the
// controls are destroyed.
void MainRadioView::HandRow(std::span<const uint8_t> row) {
    if (_spectrum) {
        _spectrum->OnBinsReady(row);
    }
    HandRowToWaterfall(row);
}

void MainRadioView::SetZoomLevel(int level) {
    if (_spectrum) {
        _spectrum->SetPlotZoom(level);
    }
}

// A popup that was not found, or has no "opened" property, counts as closed.
bool MainRadioView::PopupOpen(const QObject* popup) {
    return popup && popup->property("opened").toBool();
}

// The name tells Timer_Tick() which border to restore. A running timer is left alone, so the
// border may come back during a long drag, and the next slider change fades it again.
void MainRadioView::Fade(QObject* border, const char* popupName) {
    if (border) {
        border->setProperty("opacity", FadedOpacity);
    }
    _popupName = QString::fromLatin1(popupName);
    if (!_menuFadeTimer.isActive()) {
        _menuFadeTimer.start();
    }
}

// Bindings move the sliders too, so a change counts only while the popup is open; otherwise a
// closed popup would be faded.
void MainRadioView::AGC_ValueChanged() {
    if (PopupOpen(_agcPopup)) {
        Fade(_agcBorder, "AGC");
    }
}

void MainRadioView::Device_ValueChanged(QObject* slider) {
    if (!PopupOpen(_devicePopup)) {
        return;
    }
    // The IF AGC moves a disabled gain slider; that is no user's change.
    if (slider && slider == _ifGainSlider && !slider->property("enabled").toBool()) {
        return;
    }
    Fade(_deviceBorder, "Device");
}

void MainRadioView::Display_ValueChanged() {
    if (PopupOpen(_displayPopup)) {
        Fade(_displayBorder, "Display");
    }
}

void MainRadioView::Timer_Tick() {
    QObject* border = nullptr;
    if (_popupName == QLatin1String("AGC")) {
        border = _agcBorder;
    } else if (_popupName == QLatin1String("Device")) {
        border = _deviceBorder;
    } else if (_popupName == QLatin1String("Display")) {
        border = _displayBorder;
    }
    if (border) {
        border->setProperty("opacity", RestoredOpacity);
    }
    // The timer is a repeating one, so it must be stopped here; the next Fade() starts it again.
    _menuFadeTimer.stop();
}

void MainRadioView::RequestWaterfallPalette(const QString& key) {
    IColourPaletteController& palettes =
        _palettes ? *_palettes : ColourPaletteControllerSingleton::Instance();
    // An unknown key keeps the palette shown.
    if (const auto* palette = palettes.WaterfallPalettes().Find(key.toStdString())) {
        SetWaterfallPalette(*palette);
    }
}

// WireControls() also calls this directly for a key that was set before the signal was connected.
// An unknown key returns before anything is set, so the gradient in use stays.
void MainRadioView::RequestSpectrumGradient(const QString& key) {
    if (!_spectrum) {
        return;
    }
    IColourPaletteController& palettes =
        _palettes ? *_palettes : ColourPaletteControllerSingleton::Instance();
    const auto* gradient = palettes.SpectrumGradients().Find(key.toStdString());
    if (!gradient) {
        return;
    }
    QGradientStops stops;
    for (const auto& stop : gradient->Stops()) {
        // Each palette stop becomes a pair of position and colour, with alpha as QColor's last
        // argument.
        stops.append({stop.Stop, QColor(stop.R, stop.G, stop.B, stop.A)});
    }
    _spectrum->SetPlotGradient(stops, gradient->OutlineColour());
}

#include "MainRadioView.moc"
