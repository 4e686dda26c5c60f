// Closing the receiver pane and the panes it made: additional receivers and the second tuner.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include <stdexcept>

#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Controllers/VrxIdentifierHelper.h"
#include "Veltrix/Dock/DeviceDockFactory.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"

// --- closing and the panes this pane made ---

void MainRadioViewModel::Close() {
    RemoveChildVirtualReceivers();
    if (!controller_) {
        return;
    }
    controller_->Close();
    if (IsDevicePath()) {
        controller_->SaveApplicationState();
    }
}

bool MainRadioViewModel::OnClose() {
    auto* vrx = VirtualReceiver();
    if (!vrx) {
        return true;
    }
    if (!owner_) {
        throw std::logic_error("Virtual receivers must have an owner");
    }
    // Removing the receiver destroys its controller: the pane lets go of it first.
    ::RadioDeviceController& parent = vrx->ParentDevice();
    MainRadioViewModel* owner = owner_;
    DetachController();
    parent.RemoveVirtualReceiver(vrx);
    if (DeviceDockFactory* factory = owner->DockFactory()) {
        factory->RemoveDockableById(id_.toStdString());
    }
    owner->ForgetChildPane(this);
    owner->LayoutChanged();
    return true;
}

void MainRadioViewModel::VirtualReceiverClosed(DockNode* dockable) {
    if (dockFactory_ && dockable) {
        dockFactory_->RemoveDockable(dockable);
        LayoutChanged();
    }
}

bool MainRadioViewModel::IsSecondaryPane() const {
    auto* device = DevicePath();
    return device && device->IsSecondaryDevice();
}

std::shared_ptr<MainRadioViewModel> MainRadioViewModel::MakeChildPane(IRadioDeviceController* controller) {
    auto pane = std::make_shared<MainRadioViewModel>(services_);
    pane->SetBackend(backend_);
    pane->SetDockFactory(dockFactory_);
    pane->SetIqFilePicker(picker_);
    pane->SetRadioDeviceController(controller);
    pane->SetMainWindowViewModel(mainWindow_);
    return pane;
}

void MainRadioViewModel::PlacePane(const std::shared_ptr<MainRadioViewModel>& pane, bool canClose) {
    if (!dockFactory_) {
        return;
    }
    auto* node = dockFactory_->Make<ReceiverPaneNode>();
    node->Binding = pane;
    dockFactory_->AddDockable(node, pane->Id().toStdString(), pane->Title().toStdString(), canClose);
    LayoutChanged();
}

void MainRadioViewModel::LayoutChanged() {
    if (!mainWindow_) {
        return;
    }
    // The request may come from a control inside the layout that the rebuild replaces: the new
    // layout is shown once that control's handler has returned.
    QPointer<::MainWindowViewModel> window = mainWindow_;
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (window) {
                window->LayoutUpdated();
            }
        },
        Qt::QueuedConnection);
}

void MainRadioViewModel::DetachController() {
    for (const auto& child : childVrxPanes_) {
        if (child) {
            child->DetachController();
            child->owner_ = nullptr;
        }
    }
    childVrxPanes_.clear();
    if (secondaryPane_) {
        secondaryPane_->DetachController();
    }
    Unsubscribe();
    controller_ = nullptr;
    // A pane let go of stays in the layout until the layout goes, which may be after the module
    // host and the settings it listened to.
    UnsubscribeServices();
}

void MainRadioViewModel::ForgetChildPane(MainRadioViewModel* pane) {
    std::erase_if(childVrxPanes_,
                  [pane](const QPointer<MainRadioViewModel>& child) { return !child || child == pane; });
}

void MainRadioViewModel::AddVirtualReceiver() {
    if (VirtualReceiver()) {
        throw std::logic_error("Receiver must be main receiver");
    }
    auto* device = DevicePath();
    // Without a layout to hold it the receiver would run without a pane.
    if (!device || !dockFactory_) {
        return;
    }
    auto* vrx = dynamic_cast<::VirtualReceiverController*>(device->AddVirtualReceiver());
    if (!vrx) {
        return;
    }
    auto pane = MakeChildPane(vrx);
    pane->SetVirtualReceiverOwner(this);
    const bool secondary = IsSecondaryPane();
    const QString ownerId = secondary ? QStringLiteral("SecondarySP") : QStringLiteral("MainSP");
    const QString ownerTitle = secondary ? QStringLiteral("Secondary SP") : QStringLiteral("Primary SP");
    const QString name = QString::fromStdString(VrxIdentifierHelper::DisplayName(vrx->VrxId()));
    pane->SetTitle(QStringLiteral("%1 - %2").arg(ownerTitle, name));
    pane->SetId(QStringLiteral("VRX-%1-%2").arg(ownerId, name));
    childVrxPanes_.emplace_back(pane.get());
    PlacePane(pane, true);
    vrx->Start(-1);
}

void MainRadioViewModel::RemoveChildVirtualReceivers() {
    // An additional-receiver pane owns no panes; the prefix it would form names its device
    // path's own receivers, which belong to that path's pane.
    auto* device = DevicePath();
    if (!device || !dockFactory_) {
        return;
    }
    const std::string prefix = IsSecondaryPane() ? "VRX-SecondarySP" : "VRX-MainSP";
    std::vector<DockNode*> found;
    if (!dockFactory_->FindDocksByPrefix(prefix, found)) {
        return;
    }
    for (DockNode* item : found) {
        auto* node = dynamic_cast<ReceiverPaneNode*>(item);
        auto* pane = node ? dynamic_cast<MainRadioViewModel*>(node->Binding.get()) : nullptr;
        if (!pane) {
            continue;
        }
        IRadioDeviceController* vrx = pane->Controller();
        pane->DetachController();
        pane->owner_ = nullptr;
        ForgetChildPane(pane);
        if (vrx) {
            device->RemoveVirtualReceiver(vrx);
        }
        dockFactory_->RemoveDockable(item);
    }
    LayoutChanged();
}

void MainRadioViewModel::AddSecondaryDevice() {
    if (secondaryPane_) {
        throw std::logic_error("Secondary device window should be null");
    }
    if (!controller_) {
        return;
    }
    IRadioDeviceController* second = controller_->AddSecondaryDevice();
    secondaryPane_ = MakeChildPane(second);
    secondaryPane_->SetId(QStringLiteral("SecondarySP"));
    secondaryPane_->SetTitle(QStringLiteral("Secondary SP"));
    PlacePane(secondaryPane_, false);
}

void MainRadioViewModel::RemoveSecondaryDevice() {
    if (!secondaryPane_) {
        return;
    }
    const std::shared_ptr<MainRadioViewModel> pane = std::move(secondaryPane_);
    secondaryPane_.reset();
    // The second path's controller goes with RemoveSecondaryDevice: its pane closes (its own
    // additional receivers, its state) and lets go of it before.
    pane->Close();
    pane->DetachController();
    if (controller_) {
        controller_->RemoveSecondaryDevice();
    }
    if (dockFactory_) {
        if (DockNode* item = dockFactory_->Locate("SecondarySP")) {
            dockFactory_->RemoveDockable(item);
            LayoutChanged();
        }
    }
}

void MainRadioViewModel::CloseController() {
    if (controller_) {
        controller_->Close();
    }
}

std::optional<std::string> MainRadioViewModel::PrimaryApplicationState() {
    auto* device = DevicePath();
    if (!device || device->DeviceId() != DeviceIdentifier::Primary) {
        return std::nullopt;
    }
    return RadioDeviceModel::ToJson(device->Model());
}
