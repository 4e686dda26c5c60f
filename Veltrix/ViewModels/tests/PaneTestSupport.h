#pragma once

#include <QFuture>
#include <QPromise>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

#include "Veltrix/Dock/DeviceDockFactory.h"
#include "Veltrix/ViewModels/IShellStore.h"
#include "Veltrix/ViewModels/IqFilePicker.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"

namespace pane_test {

// Every name a view model raised, in order, as its generic notice carried it.
class NameRecorder {
public:
    explicit NameRecorder(ObservableObject& object) : spy_(&object, &ObservableObject::propertyChanged) {}

    std::vector<std::string> Take() {
        std::vector<std::string> names;
        for (const auto& call : spy_) {
            names.push_back(call.at(0).toString().toStdString());
        }
        spy_.clear();
        return names;
    }
    // The names in order, with those not in `wanted` left out.
    std::vector<std::string> TakeOnly(const std::vector<std::string>& wanted) {
        std::vector<std::string> names;
        for (auto& name : Take()) {
            if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) {
                names.push_back(name);
            }
        }
        return names;
    }

private:
    QSignalSpy spy_;
};

// A file picker whose answer the test gives; it counts how often it was asked.
class ScriptedPicker : public IqFilePicker {
public:
    QString answer;
    int asked = 0;
    // The recording the pane offered first at the last question.
    QString suggested;

    void SuggestFile(const QString& path) override { suggested = path; }
    QFuture<QString> OpenIQFileDialogAsync() override {
        ++asked;
        return QtFuture::makeReadyFuture(answer);
    }
};

// The main window's view model over a store in memory and the bare main column.
class ShellStoreStub final : public IShellStore {
public:
    std::string GetDockWindowConfig() override { return "null"; }
    void SetDockWindowConfig(const std::string&, const std::string&) override {}
    std::string GetApplicationWindowConfig() override { return "null"; }
    void SetApplicationWindowConfig(const std::string&) override {}
    void SetApplicationStateConfig(const std::string&) override {}
    std::string GetBuildHash() override { return "test"; }
    void SetAudioMasterMute(bool) override {}
};

class MainColumnOnly final : public ILayoutProvider {
public:
    DockBaseNode* CreateLayout(DeviceDockFactory&, ProportionalDockNode* mainColumn,
                               std::vector<DockNode*>&) override {
        return mainColumn;
    }
};

// The main column where the shell's own layout keeps it, first in the left column of the top
// dock, so panes added at run time find it.
class MainColumnOnTheLeft final : public ILayoutProvider {
public:
    DockBaseNode* CreateLayout(DeviceDockFactory& factory, ProportionalDockNode* mainColumn,
                               std::vector<DockNode*>&) override {
        auto* left = factory.Make<ProportionalDockNode>();
        left->VisibleDockables = {mainColumn};
        auto* top = factory.Make<ProportionalDockNode>();
        top->VisibleDockables = {left};
        return top;
    }
};

struct Shell {
    ShellStoreStub store;
    MainColumnOnTheLeft layout;
    std::unique_ptr<MainWindowViewModel> window =
        std::make_unique<MainWindowViewModel>(MainWindowViewModel::Services{store, layout});
};

}  // namespace pane_test
