/*
 * Bridges the pane and the primary radio controller. Setters compare against the controller's
 * current value before writing, and most changes come back as property names through the
 * subscription, which relays them and adds the names that depend on them. Getters ask the
 * controller each time, so only the step indexes and the locks can get out of step with it; the
 * indexes are reseeded on hookup and on each step notice. Hooking up to another host first drops
 * the old subscription, then looks up the controller and subscribes anew.
 */
#include "Veltrix.Diversity/ViewModels/DiversityViewModel.h"

#include <iterator>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"

namespace {

// The position here is the list index, so the order must match stepSizes_ in the header: index 3
// is "0.01" there and 0.01f here.
constexpr float Steps[] = {DiversityViewModel::DisabledStep, 0.0001f, 0.001f, 0.01f, 0.1f};
constexpr int StepCount = static_cast<int>(std::size(Steps));

// Equal in single precision; a NaN on either side always differs, so it reaches the controller.
bool SameFloat(float a, float b) {
    return a == b;
}

}  // namespace

DiversityViewModel::DiversityViewModel(QObject* parent) : ObservableObject(parent) {}

// The subscribed callback captures this, so it has to go before the object does. The lookup in
// Unsubscribe goes through moduleController_, so the host must outlive the pane.
DiversityViewModel::~DiversityViewModel() {
    Unsubscribe();
}

// Index 0 and everything out of range share one answer: -1 and 5 both give DisabledStep, while 4
// gives 0.1f.
float DiversityViewModel::IndexToStepSize(int index) {
    return index >= 1 && index < StepCount ? Steps[index] : DisabledStep;
}

int DiversityViewModel::StepSizeToIndex(float step) {
    // Starts at 1 because 0 is also the answer for no match. The comparison is exact, so 0.25f or
    // a NaN falls through to 0.
    for (int i = 1; i < StepCount; ++i) {
        if (step == Steps[i]) {
            return i;
        }
    }
    return 0;
}

bool DiversityViewModel::Started() const {
    return controller_ && controller_->Started();
}

bool DiversityViewModel::SupportsDiversity() const {
    return controller_ && controller_->SupportsDiversity();
}

bool DiversityViewModel::DiversityEnabled() const {
    return controller_ && controller_->DiversityEnabled();
}

void DiversityViewModel::SetDiversityEnabled(bool value) {
    if (!controller_ || value == controller_->DiversityEnabled()) {
        return;
    }
    controller_->SetDiversityEnabled(value);
    // Raised here directly, whether or not the controller announces the change itself.
    RaisePropertyChanged("DiversityEnabled");
}

float DiversityViewModel::DiversityAmplitude() const {
    return controller_ ? controller_->DiversityAmplitude() : 0.0f;
}

void DiversityViewModel::SetDiversityAmplitude(float value) {
    // The pad reports a rounded value again on every computation when single precision cannot hold
    // it exactly; an unchanged value must not reach the engine each time.
    if (!controller_ || SameFloat(value, controller_->DiversityAmplitude())) {
        return;
    }
    // Nothing is raised here: the pane's notice is the controller's own, relayed by
    // RadioDeviceController_PropertyChanged.
    controller_->SetDiversityAmplitude(value);
}

float DiversityViewModel::DiversityPhase() const {
    return controller_ ? controller_->DiversityPhase() : 0.0f;
}

void DiversityViewModel::SetDiversityPhase(float value) {
    if (!controller_ || SameFloat(value, controller_->DiversityPhase())) {
        return;
    }
    controller_->SetDiversityPhase(value);
}

float DiversityViewModel::DiversityAmplitudeStep() const {
    return controller_ ? controller_->DiversityAmplitudeStep() : 0.0f;
}

float DiversityViewModel::DiversityPhaseStep() const {
    return controller_ ? controller_->DiversityPhaseStep() : 0.0f;
}

void DiversityViewModel::SetDiversityAmplitudeStepSizeIndex(int value) {
    if (value == amplitudeStepIndex_) {
        return;
    }
    // The position is kept even without a controller; only the write in UpdateAmplitudeStep is
    // skipped then.
    amplitudeStepIndex_ = value;
    UpdateAmplitudeStep(value);
    RaisePropertyNames("DiversityAmplitudeStepSizeIndex DiversityAmplitudeStep");
}

void DiversityViewModel::SetDiversityPhaseStepSizeIndex(int value) {
    if (value == phaseStepIndex_) {
        return;
    }
    phaseStepIndex_ = value;
    UpdatePhaseStep(value);
    RaisePropertyNames("DiversityPhaseStepSizeIndex DiversityPhaseStep");
}

void DiversityViewModel::UpdateAmplitudeStep(int index) {
    if (controller_) {
        controller_->SetDiversityAmplitudeStep(IndexToStepSize(index));
    }
}

void DiversityViewModel::UpdatePhaseStep(int index) {
    if (controller_) {
        controller_->SetDiversityPhaseStep(IndexToStepSize(index));
    }
}

void DiversityViewModel::SetDiversityLockAmplitude(bool value) {
    if (value == lockAmplitude_) {
        return;
    }
    lockAmplitude_ = value;
    RaisePropertyChanged("DiversityLockAmplitude");
}

void DiversityViewModel::SetDiversityLockPhase(bool value) {
    if (value == lockPhase_) {
        return;
    }
    lockPhase_ = value;
    RaisePropertyChanged("DiversityLockPhase");
}

// The name itself goes out first, then the names derived from it. An empty name relays nothing and
// matches none of the branches.
void DiversityViewModel::RadioDeviceController_PropertyChanged(const std::string& name) {
    if (!name.empty()) {
        RaisePropertyChanged(name);
    }
    if (name == "Started" || name == "DiversityEnabled" || name == "SupportsDiversity") {
        RaisePropertyChanged("DiversityEnabledAndStarted");
    }
    if (name == "DiversityAmplitudeStep") {
        // Sets the field rather than calling the index setter, which would write the step back to
        // the controller. A step of 0.25f, absent from the list, shows as index 0.
        amplitudeStepIndex_ = StepSizeToIndex(DiversityAmplitudeStep());
        RaisePropertyChanged("DiversityAmplitudeStepSizeIndex");
    } else if (name == "DiversityPhaseStep") {
        phaseStepIndex_ = StepSizeToIndex(DiversityPhaseStep());
        RaisePropertyChanged("DiversityPhaseStepSizeIndex");
    }
}

void DiversityViewModel::SetModuleController(IModuleController* value) {
    if (value == moduleController_) {
        return;
    }
    // Must come before moduleController_ changes, because Unsubscribe finds the old controller
    // through the old host.
    Unsubscribe();
    moduleController_ = value;
    UpdateRadioDeviceController();
}

void DiversityViewModel::UpdateRadioDeviceController() {
    // Cleared first, so a null host or a failed lookup leaves the pane detached instead of
    // pointing at the previous controller.
    controller_ = nullptr;
    if (!moduleController_) {
        return;
    }
    controller_ = (*moduleController_)[PrimarySourceName];
    if (!controller_) {
        return;
    }
    // A restored layout shows the steps in force rather than "Disabled" over a coarser step.
    amplitudeStepIndex_ = StepSizeToIndex(controller_->DiversityAmplitudeStep());
    phaseStepIndex_ = StepSizeToIndex(controller_->DiversityPhaseStep());
    controllerToken_ =
        controller_->PropertyChanged().Subscribe([this](IRadioDeviceController*, const std::string& name) {
            RadioDeviceController_PropertyChanged(name);
        });
}

void DiversityViewModel::Unsubscribe() {
    // The controller may have gone before this pane; the host still lists it while it lives.
    if (controller_ && controllerToken_ != 0 && moduleController_ &&
        (*moduleController_)[PrimarySourceName] == controller_) {
        controller_->PropertyChanged().Unsubscribe(controllerToken_);
    }
    // Zero marks "no subscription", so a second call does nothing.
    controllerToken_ = 0;
}
