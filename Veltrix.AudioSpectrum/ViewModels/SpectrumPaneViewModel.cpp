/*
 * Ties a spectrum pane to the display router of its host. Setting a host replaces three
 * subscriptions: selection changes, spectrum rows and property changes. Rows are raised again on
 * the pane's own event, and property names are announced under the same name. The getters ask the
 * router on each call and fall back to a default while there is none.
 */
#include "Veltrix.AudioSpectrum/ViewModels/SpectrumPaneViewModel.h"

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix/Controllers/IDisplayRouterController.h"

SpectrumPaneViewModel::SpectrumPaneViewModel(QObject* parent) : ObservableObject(parent) {}

SpectrumPaneViewModel::~SpectrumPaneViewModel() {
    Unsubscribe();
}

void SpectrumPaneViewModel::Unsubscribe() {
    // A set router_ also marks that the three subscriptions exist, so destroying a pane that was
    // never hooked up does nothing here.
    if (!router_) {
        return;
    }
    router_->SelectedSourceChanged().Unsubscribe(selectionToken_);
    // Waits for a row being relayed on the engine's thread.
    routerRows_->Unsubscribe(rowsToken_);
    router_->PropertyChanged().Unsubscribe(propertyToken_);
    router_ = nullptr;
}

void SpectrumPaneViewModel::SetModuleController(IModuleController* value) {
    if (moduleController_ == value) {
        return;
    }
    // The host may be replaced before unsubscribing, because the old router is still reached
    // through router_.
    moduleController_ = value;
    UpdateDisplayRouter();
}

void SpectrumPaneViewModel::UpdateDisplayRouter() {
    // Has to come first: the lines below overwrite the router and the tokens needed to leave the
    // old one.
    Unsubscribe();
    if (!moduleController_) {
        return;
    }
    router_ = &moduleController_->DisplayRouter();
    selectionToken_ = router_->SelectedSourceChanged().Subscribe([this] { SelectedSourceChanged(); });
    // Kept: the base's destructor cannot ask the derived pane any more.
    routerRows_ = &RouterRows(*router_);
    // Runs on the thread that raises the row, and the span is handed on without owning its bytes.
    rowsToken_ = routerRows_->Subscribe([this](std::span<const uint8_t> row) {
        if (!row.empty() && rows_.HasSubscribers()) {
            rows_.Raise(row);
        }
    });
    propertyToken_ = router_->PropertyChanged().Subscribe(
        [this](IDisplayRouterController*, const std::string& name) { RouterPropertyChanged(name); });
}

void SpectrumPaneViewModel::RouterPropertyChanged(const std::string& name) {
    if (!name.empty()) {
        RaisePropertyChanged(name);
    }
}

void SpectrumPaneViewModel::SelectedSourceChanged() {
    RaisePropertyChanged("SourceDisplayName");
    // A virtual receiver never announces "Started" of its own, so the darkening would otherwise
    // keep the state of the source selected before.
    RaisePropertyChanged("Started");
}

QString SpectrumPaneViewModel::SpectrumGradientKey() const {
    // No router and a router without a key both end in "Default".
    const auto key = router_ ? router_->SpectrumGradientKey() : std::nullopt;
    return QString::fromStdString(key.value_or("Default"));
}

bool SpectrumPaneViewModel::FrequencyTicks() const {
    return router_ && router_->FrequencyTicks();
}

bool SpectrumPaneViewModel::Started() const {
    return router_ && router_->Started();
}

int SpectrumPaneViewModel::FilterBandwidth() const {
    return router_ ? static_cast<int>(router_->FilterBandwidth()) : 0;
}

void SpectrumPaneViewModel::SetFilterBandwidth(int value) {
    // Negative values are turned away before the cast, which would make 4294967295 out of -1.
    if (!router_ || value < 0 || static_cast<uint32_t>(value) == router_->FilterBandwidth()) {
        return;
    }
    router_->SetFilterBandwidth(static_cast<uint32_t>(value));
}

double SpectrumPaneViewModel::DemodSampleRate() const {
    return router_ ? router_->DemodSampleRate() : 0.0;
}

QString SpectrumPaneViewModel::SourceDisplayName() const {
    // No router and no selected source look the same to the view: an empty name.
    const auto name = router_ ? router_->SelectedSourceName() : std::nullopt;
    return name ? QString::fromStdString(*name) : QString();
}

const SpectrumGradient* SpectrumPaneViewModel::GetSpectrumGradient(const QString& key) const {
    if (!moduleController_) {
        return nullptr;
    }
    return moduleController_->ColourPaletteController().SpectrumGradients().Find(key.toStdString());
}
