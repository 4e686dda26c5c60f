#include "Veltrix.ScheduledEvents/ViewModels/ScheduledEventsViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_ScheduledEvents();

void RegisterScheduledEventsModule() {
    volatile auto keep = &qml_register_types_Veltrix_ScheduledEvents;
    (void)keep;
    // The pane stays hidden: the module is used through its menu entry and its editor window.
    RegisterModulePaneModel(
        "ScheduledEventsViewModel", [] { return std::make_shared<ScheduledEventsViewModel>(); }, false);
}
