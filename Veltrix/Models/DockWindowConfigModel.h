#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "Veltrix.Shared/SettingsJson.h"
#include "Veltrix/Models/DockLayoutModel.h"

// A stored layout that cannot be used as it stands.
class DockLayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The "dock_window" section as read back: the version text and the layout's root dock. The
// program never builds one for saving; the layout text and the version go to the store apart.
class DockWindowConfigModel {
public:
    settings_json::Text Version = std::string();
    std::shared_ptr<DockLayout> Layout;  // null when the section holds no layout

    // Reads the section's object: names match exactly, else in any letter case; unknown members
    // are skipped. Throws DockLayoutError for text that is not such an object or whose graph
    // cannot be rebuilt (unknown type tag, a node that does not fit its place, a reference to a
    // node not yet read, a window without its position and size, a value of the wrong kind).
    static DockWindowConfigModel FromJson(std::string_view text, const DockNodeFactory& factory);

    // The stored layout when it is usable, else nothing and the default layout is to be built:
    // an empty or "null" text, text FromJson refuses, a version that is not a whole number of 0
    // or more, no layout, a root without an active pane, or no "MainSP" pane in the tree.
    static std::shared_ptr<DockLayout> ReadRestorableLayout(std::string_view sectionText,
                                                            const DockNodeFactory& factory);

    // Whether a version text reads as a 32-bit whole number of 0 or more (a sign and surrounding
    // white space are allowed).
    static bool IsUsableVersion(const settings_json::Text& version);
};
