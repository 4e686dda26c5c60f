/*
 * Hooks the stored-frequencies pane into the shell: a factory builds a new view model on each
 * call, and the view locator ties the view's type name to its QML resource.
 */
#include <QUrl>
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"

#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_StoredFrequencies();

void RegisterStoredFrequenciesModule() {
    // The store to a volatile cannot be dropped, so the linker must resolve the registration
    // function.
    volatile auto keep = &qml_register_types_Veltrix_StoredFrequencies;
    (void)keep;
    RegisterModulePaneModel("StoredFrequenciesViewModel",
                            [] { return std::make_shared<StoredFrequenciesViewModel>(); });
    ViewLocator::Register(
        QStringLiteral("Veltrix.StoredFrequencies.Views.StoredFrequenciesView, ") +
            ViewLocator::PartDisplayName(QStringLiteral("Veltrix.StoredFrequencies")),
        QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/StoredFrequencies/Views/StoredFrequenciesView.qml")));
}
