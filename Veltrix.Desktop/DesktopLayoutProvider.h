#pragma once

#include "Veltrix/Dock/DeviceDockFactory.h"

// The default arrangement around the main column: frequencies under it, the spectra and the
// recording tools in a column on the right. Creates the eleven module panes.
class DesktopLayoutProvider final : public ILayoutProvider {
public:
    DockBaseNode* CreateLayout(DeviceDockFactory& factory, ProportionalDockNode* mainColumn,
                               std::vector<DockNode*>& hidden) override;
};
