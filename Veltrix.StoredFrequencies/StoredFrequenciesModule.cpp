#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_StoredFrequencies();

void RegisterStoredFrequenciesModule() {
    volatile auto keep = &qml_register_types_Veltrix_StoredFrequencies;
    (void)keep;
    // The pane's view comes later; until then the pane shows its stand-in text over the live model.
    RegisterModulePaneModel(
        "StoredFrequenciesViewModel", [] { return std::make_shared<StoredFrequenciesViewModel>(); }, false);
}
