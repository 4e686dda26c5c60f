/*
 * Builds view models on the controller of the pane handed in: both factories check the pane and
 * its controller first, then pass the new object through OwnedBy, which ties its life to the
 * asking view.
 */
#include "Veltrix/Views/SideBarViewModels.h"

#include <QQmlEngine>

#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"
#include "Veltrix/ViewModels/BandControlViewModel.h"
#include "Veltrix/ViewModels/FrequencyViewModel.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"

namespace {

// The view owns what it asked for; the script engine must not collect it.
QObject* OwnedBy(QObject* made, QObject* owner) {
    // The owner must not be null: without a parent nothing here would delete the object, and
    // CppOwnership keeps the engine from doing it.
    made->setParent(owner);
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    return made;
}

}  // namespace

QObject* SideBarViewModels::createBandControl(QObject* pane, QObject* owner) const {
    auto* radio = qobject_cast<MainRadioViewModel*>(pane);
    if (!radio || !radio->Controller()) {
        return nullptr;
    }
    // The pane's own settings come first; the singleton stands in when its services carry none.
    IGlobalSettingsProvider* settings = radio->ProcessServices().globalSettings;
    return OwnedBy(
        new BandControlViewModel(radio->Controller(),
                                 settings ? *settings : GlobalSettingsProviderSingleton::Instance()),
        owner);
}

QObject* SideBarViewModels::createFrequency(QObject* pane, QObject* owner) const {
    auto* radio = qobject_cast<MainRadioViewModel*>(pane);
    if (!radio || !radio->Controller()) {
        return nullptr;
    }
    return OwnedBy(new FrequencyViewModel(radio->Controller()), owner);
}
