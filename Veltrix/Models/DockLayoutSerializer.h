#pragma once

#include <string>

#include "Veltrix/Models/DockLayoutModel.h"

// Writes a root dock as the layout document: every node once in full with "$id" and "$type",
// every later meeting as "$ref". Empty text when the graph cannot be written.
class DockLayoutSerializer {
public:
    static std::string Serialise(const RootDockNode& root);
};
