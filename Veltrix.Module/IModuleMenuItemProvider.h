#pragma once

#include <exception>
#include <functional>

// A module that contributes an item to the application menu.
class IModuleMenuItemProvider {
public:
    // Called once when the action is done: with nothing, or with the error that ended it.
    using Completion = std::function<void(std::exception_ptr)>;

    virtual ~IModuleMenuItemProvider() = default;
    // Starts the item's action (for example an editor window) and returns at once; `done` is
    // called when the action has finished.
    virtual void Execute(Completion done) = 0;
};
