/*
 * Passes what the display router reports about RDS on to the pane. SetModuleController connects
 * the model to the controller's router through four subscriptions, which Unsubscribe ends
 * together. Decoder updates are stored as texts and announced by property name, constellation
 * blocks are handed straight on to the model's own event, and the flags are asked of the router at
 * each read, so for them only the change is announced.
 */
#include "Veltrix.RdsView/ViewModels/RdsViewModel.h"

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix/Controllers/IDisplayRouterController.h"

RdsViewModel::RdsViewModel(QObject* parent) : ObservableObject(parent) {}

RdsViewModel::~RdsViewModel() {
    Unsubscribe();
}

QString RdsViewModel::FormatPiCode(uint16_t code) {
    if (code == 0) {
        return {};
    }
    // For 0xD3C2 this gives "54210 (d3c2)", and toUpper then makes it "54210 (D3C2)"; the digits
    // and brackets are not affected.
    return QStringLiteral("%1 (%2)").arg(code).arg(code, 0, 16).toUpper();
}

void RdsViewModel::SetModuleController(IModuleController* value) {
    // Setting the same controller again keeps the subscriptions; a null one ends them and leaves
    // the model without a router.
    if (moduleController_ == value) {
        return;
    }
    moduleController_ = value;
    UpdateDisplayRouter();
}

void RdsViewModel::Unsubscribe() {
    // A null router_ means that nothing is subscribed, so a repeated call does nothing.
    if (!router_) {
        return;
    }
    router_->OnRdsConstellationAvailable().Unsubscribe(constellationToken_);
    router_->OnRdsUpdateAvailable().Unsubscribe(updateToken_);
    router_->PropertyChanged().Unsubscribe(propertyToken_);
    router_->SelectedSourceChanged().Unsubscribe(selectionToken_);
    router_ = nullptr;
}

void RdsViewModel::UpdateDisplayRouter() {
    // The old subscriptions must end first: the tokens are overwritten below, and without them
    // they could no longer be removed.
    Unsubscribe();
    if (!moduleController_) {
        return;
    }
    router_ = &moduleController_->DisplayRouter();
    constellationToken_ =
        router_->OnRdsConstellationAvailable().Subscribe([this](std::span<const float> points) {
            // The span is passed on within the router's call and not copied, so a subscriber that
            // needs the points later must copy them.
            if (constellation_.HasSubscribers()) {
                constellation_.Raise(points);
            }
        });
    updateToken_ = router_->OnRdsUpdateAvailable().Subscribe(
        [this](veltrix::RdsUpdateType type, uint16_t pi, const std::string& ps, const std::string& rt,
               const std::string& pty, bool isAText) {
            DisplayRouterController_OnRdsUpdateAvailable(type, pi, ps, rt, pty, isAText);
        });
    propertyToken_ = router_->PropertyChanged().Subscribe(
        [this](IDisplayRouterController*, const std::string& name) { RouterPropertyChanged(name); });
    selectionToken_ = router_->SelectedSourceChanged().Subscribe([this] { SelectedSourceChanged(); });
}

void RdsViewModel::RouterPropertyChanged(const std::string& name) {
    if (name.empty()) {
        return;
    }
    // The router's names are announced unchanged, which works because Started and RdsDecoderEnable
    // are called the same here.
    RaisePropertyChanged(name);
    // RdsAvailable is derived from the demodulator, so the router has no such name of its own to
    // announce.
    if (name == "Demodulator") {
        RaisePropertyChanged("RdsAvailable");
    }
}

void RdsViewModel::SelectedSourceChanged() {
    // A virtual receiver announces no "Started" of its own, and the new source need not announce
    // its demodulator: without this the layers would keep the previous source's state. The texts
    // stay until the new source sends its own.
    RaisePropertyNames("Started RdsDecoderEnable RdsAvailable");
}

void RdsViewModel::DisplayRouterController_OnRdsUpdateAvailable(veltrix::RdsUpdateType type, uint16_t piCode,
                                                                const std::string& ps,
                                                                const std::string& radioText,
                                                                const std::string& pty, bool abFlag) {
    switch (type) {
        // All five names are raised even when the texts are empty already.
        case veltrix::RdsUpdateType::Reset:
            piCode_ = 0;
            psText_.clear();
            radioTextA_.clear();
            radioTextB_.clear();
            programTypeText_.clear();
            RaisePropertyNames("PiCode PsText RadioTextA RadioTextB ProgramTypeText");
            break;
        case veltrix::RdsUpdateType::PiCode:
            piCode_ = piCode;
            RaisePropertyChanged("PiCode");
            break;
        case veltrix::RdsUpdateType::Ps:
            psText_ = QString::fromStdString(ps);
            RaisePropertyChanged("PsText");
            break;
        case veltrix::RdsUpdateType::RadioText:
            // The flag is the radio text's A/B bit as the station sent it, passed on unchanged by
            // the decoder, the bridge and the router: 0 marks text A.
            if (!abFlag) {
                radioTextA_ = QString::fromStdString(radioText);
                RaisePropertyChanged("RadioTextA");
            } else {
                radioTextB_ = QString::fromStdString(radioText);
                RaisePropertyChanged("RadioTextB");
            }
            break;
        case veltrix::RdsUpdateType::Pty:
            programTypeText_ = QString::fromStdString(pty);
            RaisePropertyChanged("ProgramTypeText");
            break;
        // An unknown type changes nothing and announces nothing.
        default:
            break;
    }
}

bool RdsViewModel::Started() const {
    // Without a router or a selected source the answer is false, and the router is not asked for
    // its state.
    return router_ && router_->SelectedSourceName() && router_->Started();
}

bool RdsViewModel::RdsDecoderEnable() const {
    return router_ && router_->SelectedSourceName() && router_->RdsDecoderEnable();
}

bool RdsViewModel::RdsAvailable() const {
    // Looks at the demodulator alone, so it can be true while the source is stopped or its decoder
    // is off.
    return router_ && router_->SelectedSourceName() && router_->Demodulator() == ::Demodulator::WFM;
}
