/*
 * Connects the pane's QML controls with its model in both directions. Controls are looked up by
 * name and wired once, when the component is complete; a model can come and go before or after
 * that, so both paths end in the same three steps: subscribe to rows, report the width, show the
 * notches. Gesture handlers look up the current model at the time of the call. Rows arrive on the
 * engine's thread, which is why the control pointers must be set before the subscription and the
 * subscription dropped before the controls go.
 */
#include "AuxSpectrumView.h"

#include <QColor>

#include "Spectrum.h"
#include "Veltrix.AuxSpectrum/ViewModels/AuxSpectrumViewModel.h"
#include "Veltrix/Views/NamedElements.h"

namespace {

// The sliders whose moves fade the open pop-up: the display pop-up's seven, then the blanker's.
const char* const FadingSliders[] = {"AuxFftRateMinSlider",        "AuxTopLevelSlider",
                                     "AuxBottomLevelSlider",       "AuxSpectrumAverageSlider",
                                     "AuxWaterfallAverageSlider",  "AuxWaterfallGainSlider",
                                     "AuxWaterfallContrastSlider", "NoiseBlankerThresholdSlider"};

// A missing pop-up counts as closed, and so does an object without an "opened" property, since an
// invalid QVariant converts to false.
bool PopupOpen(const QObject* popup) {
    return popup && popup->property("opened").toBool();
}

}  // namespace

// The timer is left repeating, as QTimer is by default, so Timer_Tick has to stop it.
AuxSpectrumView::AuxSpectrumView(QQuickItem* parent) : QQuickItem(parent) {
    fadeTimer_.setInterval(FadeIntervalMs);
    connect(&fadeTimer_, &QTimer::timeout, this, &AuxSpectrumView::Timer_Tick);
    fadeTimer_.stop();
}

AuxSpectrumView::~AuxSpectrumView() {
    // Before the controls go: a row on the engine's thread may be inside them now.
    Detach();
}

AuxSpectrumViewModel* AuxSpectrumView::ViewModel() const {
    return viewModel_;
}

// The old model is left before the new context is stored. A context of another type is kept and
// announced, but viewModel_ stays null and the handlers do nothing.
void AuxSpectrumView::setViewModel(QObject* value) {
    if (dataContext_ == value) {
        return;
    }
    Detach();
    dataContext_ = value;
    if (auto* model = qobject_cast<AuxSpectrumViewModel*>(value)) {
        Attach(model);
    }
    emit viewModelChanged();
}

// May run before the controls are known. The signal connections are made at once, while the row
// subscription then waits for componentComplete.
void AuxSpectrumView::Attach(AuxSpectrumViewModel* model) {
    viewModel_ = model;
    // The connection is kept so that Detach can cut exactly this one. The null check covers a zoom
    // request that comes before the spectrum was found.
    zoomConnection_ = connect(model, &AuxSpectrumViewModel::OnZoomChanged, this, [this](int step) {
        if (spectrum_) {
            spectrum_->SetPlotZoom(step);
        }
    });
    notchConnection_ =
        connect(model, &AuxSpectrumViewModel::ActiveNotchesChanged, this, &AuxSpectrumView::ShowNotches);
    // Rows go to the controls once they are known (the tree is complete).
    if (isComponentComplete()) {
        SubscribeRows();
        DisplayWidthChanged();
        ShowNotches();
    }
}

void AuxSpectrumView::SubscribeRows() {
    // A token of 0 stands for "not subscribed". The check lets Attach and componentComplete both
    // call this without handing each row over twice.
    if (viewModel_ && rowToken_ == 0) {
        rowToken_ =
            viewModel_->OnAuxFftAvailable().Subscribe([this](std::span<const uint8_t> row) { HandRow(row); });
    }
}

void AuxSpectrumView::Detach() {
    // viewModel_ reads null if the model was destroyed first; its event and connections went with
    // it, so nothing is left to undo.
    if (viewModel_) {
        // Waits for a row being handed over on the engine's thread.
        viewModel_->OnAuxFftAvailable().Unsubscribe(rowToken_);
        disconnect(zoomConnection_);
        disconnect(notchConnection_);
    }
    // Cleared outside the condition on purpose: after a model has died on its own, a stale token
    // would make SubscribeRows skip the next model.
    rowToken_ = 0;
    viewModel_ = nullptr;
}

// The order matters. Finding comes before wiring, and both come before the subscription, because
// from then on HandRow may read the control pointers on another thread.
void AuxSpectrumView::componentComplete() {
    QQuickItem::componentComplete();
    FindNamedElements();
    WireControls();
    SubscribeRows();
    DisplayWidthChanged();
    ShowNotches();
}

// Asks for a plain QObject, so callers that need a certain control type cast the result and must
// accept null.
QObject* AuxSpectrumView::Named(const char* name) const {
    return named_elements::Find(*this, name, QObject::staticMetaObject);
}

void AuxSpectrumView::FindNamedElements() {
    displayPopup_ = Named("DisplayPopup");
    displayBorder_ = Named("DisplaySettingsPopupBorder");
    noiseBlankerPopup_ = Named("NoiseBlankerPopup");
    noiseBlankerBorder_ = Named("NoiseBlankerPopupBorder");
    spectrum_ = qobject_cast<Spectrum*>(Named("AuxSpectrum"));
    FindWaterfall();
}

void AuxSpectrumView::WireControls() {
    // A second pass would connect each signal again, and one gesture would then reach the model
    // twice.
    if (wired_) {
        return;
    }
    wired_ = true;
    if (spectrum_) {
        connect(spectrum_, &QQuickItem::widthChanged, this, &AuxSpectrumView::DisplayWidthChanged);
        connect(spectrum_, &Spectrum::OnRequestSpectrumGradient, this,
                &AuxSpectrumView::RequestSpectrumGradient);
        // The lambda captures the view, not the model, so replacing the model needs no new wiring.
        connect(spectrum_, &Spectrum::OnFilterLowerFrequencyChanged, this, [this](qint64 frequency) {
            if (viewModel_) {
                viewModel_->SelectionFilterLowerChanged(frequency);
            }
        });
        connect(spectrum_, &Spectrum::OnFilterUpperFrequencyChanged, this, [this](qint64 frequency) {
            if (viewModel_) {
                viewModel_->SelectionFilterUpperChanged(frequency);
            }
        });
        connect(spectrum_, &Spectrum::OnAxisDragChanged, this, &AuxSpectrumView::AxisPositionChanged);
        // Closes the zoom loop: the model asked for a step, SetPlotZoom applied it, and the step
        // really shown is written back here.
        connect(spectrum_, &Spectrum::OnScaleChanged, this, [this](qint64, int zoomLevel, float) {
            if (viewModel_) {
                viewModel_->SetAuxDisplayViewZoom(zoomLevel);
            }
        });
        connect(spectrum_, &Spectrum::OnInsertNotch, this, [this](qint64 offset) {
            if (viewModel_) {
                // The id is not needed here, since the model selects the inserted notch itself.
                int32_t id = 0;
                viewModel_->InsertNotch(offset, NotchBandwidth, id);
            }
        });
        connect(spectrum_, &Spectrum::OnRemoveNotch, this, [this](uint id) {
            if (viewModel_) {
                viewModel_->RemoveNotch(static_cast<int32_t>(id));
            }
        });
        connect(spectrum_, &Spectrum::OnNotchOffsetChanged, this, [this](uint id, qint64 offset) {
            if (viewModel_) {
                viewModel_->SetNotchOffset(id, offset);
            }
        });
        connect(spectrum_, &Spectrum::OnNotchBandwidthChanged, this, [this](uint id, uint width) {
            if (viewModel_) {
                viewModel_->SetNotchBandwidth(id, width);
            }
        });
        connect(spectrum_, &Spectrum::OnSelectedNotchChanged, this, [this](uint id) {
            if (viewModel_) {
                viewModel_->SetSelectedNotch(static_cast<int>(id));
            }
        });
        // A key bound before the wiring asked with nobody listening.
        if (!spectrum_->plotSpectrumGradientKey().isEmpty()) {
            RequestSpectrumGradient(spectrum_->plotSpectrumGradientKey());
        }
    }
    WireWaterfall();
    for (const char* name : FadingSliders) {
        // The slider's type is known only at run time, so the signal is connected by its text.
        // Names not found and objects without that signal are skipped.
        if (QObject* slider = Named(name);
            slider && slider->metaObject()->indexOfSignal("valueChanged()") >= 0) {
            connect(slider, SIGNAL(valueChanged()), this, SLOT(Display_ValueChanged()));
        }
    }
}

// The span is only lent for the duration of the call, so both controls get it before this returns.
void AuxSpectrumView::HandRow(std::span<const uint8_t> row) {
    if (spectrum_) {
        spectrum_->OnBinsReady(row);
    }
    HandRowToWaterfall(row);
}

void AuxSpectrumView::ShowNotches() {
    if (!spectrum_) {
        return;
    }
    SpectrumNotchMap shown;
    if (viewModel_) {
        // The map is a temporary returned by value; the loop keeps it alive until it ends.
        for (const auto& [id, notch] : viewModel_->ActiveNotches()) {
            shown[id] = {notch.first, notch.second};
        }
    }
    // An equal table is not set again, so a notice without a real change does not disturb the
    // control.
    if (shown != spectrum_->plotActiveNotches()) {
        spectrum_->setPlotActiveNotches(shown);
    }
}

void AuxSpectrumView::DisplayWidthChanged() {
    // As laid out, not rounded: the source asks the engine for whole bins itself.
    if (viewModel_ && spectrum_) {
        viewModel_->SetAuxDisplayWidth(spectrum_->width());
    }
}

// A top level of -30 becomes -29 with increase set and -31 without it.
void AuxSpectrumView::AxisPositionChanged(bool increase, bool top) {
    if (!viewModel_) {
        return;
    }
    // One step a pointer event; the source refuses a level past its range.
    const int step = increase ? 1 : -1;
    if (top) {
        viewModel_->SetAuxDisplayTopLevel(viewModel_->AuxDisplayTopLevel() + step);
    } else {
        viewModel_->SetAuxDisplayBottomLevel(viewModel_->AuxDisplayBottomLevel() + step);
    }
}

void AuxSpectrumView::Display_ValueChanged() {
    if (PopupOpen(displayPopup_)) {
        // The display pop-up is tested first, so one change fades at most one border.
        if (displayBorder_) {
            displayBorder_->setProperty("opacity", FadedOpacity);
        }
    } else if (PopupOpen(noiseBlankerPopup_)) {
        if (noiseBlankerBorder_) {
            noiseBlankerBorder_->setProperty("opacity", FadedOpacity);
        }
    } else {
        // A slider may also change with no pop-up open, for instance through its binding; then
        // there is nothing to fade and the timer stays idle.
        return;
    }
    // A run of changes comes back after the interval from its first change, not its last.
    if (!fadeTimer_.isActive()) {
        // With changes at 0, 1000 and 1700 ms, the border is restored at 1800 ms.
        fadeTimer_.start();
    }
}

void AuxSpectrumView::Timer_Tick() {
    // The timer does not record which border was faded, so both are restored; the one not faded
    // merely gets its normal opacity again.
    for (QObject* border : {displayBorder_.data(), noiseBlankerBorder_.data()}) {
        if (border) {
            border->setProperty("opacity", RestoredOpacity);
        }
    }
    // Left running, the timer would count as active and the next fade would end at some tick part
    // of the way through its interval.
    fadeTimer_.stop();
}

void AuxSpectrumView::RequestWaterfallPalette(const QString& key) {
    if (!viewModel_ || !waterfall_) {
        return;
    }
    // A key the tables lack keeps the palette shown.
    if (const auto* palette = viewModel_->GetWaterfallPalette(key.toStdString())) {
        SetWaterfallPalette(*palette);
    }
}

void AuxSpectrumView::RequestSpectrumGradient(const QString& key) {
    if (!viewModel_ || !spectrum_) {
        return;
    }
    // As with palettes, an unknown key leaves the gradient already shown in place.
    const SpectrumGradient* gradient = viewModel_->GetSpectrumGradient(key.toStdString());
    if (!gradient) {
        return;
    }
    QGradientStops stops;
    stops.reserve(static_cast<qsizetype>(gradient->Stops().size()));
    for (const auto& s : gradient->Stops()) {
        stops.push_back(QGradientStop(s.Stop, QColor(s.R, s.G, s.B, s.A)));
    }
    spectrum_->SetPlotGradient(stops, gradient->OutlineColour());
}
