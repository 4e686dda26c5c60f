#pragma once

#include <QtQml/qqmlregistration.h>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.StoredFrequencies/Models/FrequencyFile.h"
#include "Veltrix.StoredFrequencies/Models/StoredFrequenciesFilterModel.h"
#include "Veltrix.StoredFrequencies/Models/StoredFrequenciesTableModel.h"
#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequencySelection.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IRadioDeviceController;

// The model of the "Frequencies" pane: named lists of stored channels kept in frequencies.json,
// storing a receiver's channel, replacing and deleting entries, a clipboard of entries, tuning an
// entry on a receiver or on a new virtual receiver, and importing memory files. Everything runs
// on the user-interface thread; only the writing of the file runs on a thread of its own.
namespace veltrix::native {
class QtCallQueue;
}

class StoredFrequenciesViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.StoredFrequencies.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.StoredFrequencies")
    Q_CLASSINFO("Dockable", "true")
    // Properties that QML cannot hold (lists and entries of the model), read from C++ alone; their
    // changes are raised under their names all the same.
    Q_CLASSINFO("PlainProperties", "AvailableLists SelectedList SelectedFrequency")
    Q_PROPERTY(QObject* StoredFrequenciesFiltered READ StoredFrequenciesFilteredObject NOTIFY
                   StoredFrequenciesFilteredChanged)
    Q_PROPERTY(int SelectedFrequencyIndex READ SelectedFrequencyIndex WRITE SetSelectedFrequencyIndex NOTIFY
                   SelectedFrequencyIndexChanged)
    Q_PROPERTY(bool MultipleRowsSelected READ MultipleRowsSelected WRITE SetMultipleRowsSelected NOTIFY
                   MultipleRowsSelectedChanged)
    Q_PROPERTY(bool CopyMode READ CopyMode WRITE SetCopyMode NOTIFY CopyModeChanged)
    Q_PROPERTY(
        bool FieldEditEnabled READ FieldEditEnabled WRITE SetFieldEditEnabled NOTIFY FieldEditEnabledChanged)
    Q_PROPERTY(bool StoreReplacesCurrent READ StoreReplacesCurrent WRITE SetStoreReplacesCurrent NOTIFY
                   StoreReplacesCurrentChanged)
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(bool CanDelete READ CanDelete NOTIFY CanDeleteChanged)
    Q_PROPERTY(bool CanTuneOrReplace READ CanTuneOrReplace NOTIFY CanTuneOrReplaceChanged)
    Q_PROPERTY(bool AnyLists READ AnyLists NOTIFY AnyListsChanged)
    Q_PROPERTY(int LowerMinimum READ LowerMinimum WRITE SetLowerMinimum NOTIFY LowerMinimumChanged)
    Q_PROPERTY(int LowerMaximum READ LowerMaximum WRITE SetLowerMaximum NOTIFY LowerMaximumChanged)
    Q_PROPERTY(int UpperMinimum READ UpperMinimum WRITE SetUpperMinimum NOTIFY UpperMinimumChanged)
    Q_PROPERTY(int UpperMaximum READ UpperMaximum WRITE SetUpperMaximum NOTIFY UpperMaximumChanged)
    Q_PROPERTY(quint32 Version READ Version WRITE SetVersion NOTIFY VersionChanged)
    Q_PROPERTY(QString OutputFileName READ OutputFileName CONSTANT)
    Q_PROPERTY(QStringList ActiveSources READ ActiveSources NOTIFY ActiveSourcesChanged)
    Q_PROPERTY(QString SelectedSourceName READ SelectedSourceName NOTIFY SelectedSourceNameChanged)
    Q_PROPERTY(int SelectedSourceIndex READ SelectedSourceIndex WRITE SetSelectedSourceIndex NOTIFY
                   SelectedSourceIndexChanged)
    Q_PROPERTY(QStringList DropDownCommandList READ DropDownCommandList NOTIFY DropDownCommandListChanged)
    Q_PROPERTY(
        bool SecondaryReceiverPresent READ SecondaryReceiverPresent NOTIFY SecondaryReceiverPresentChanged)
    Q_PROPERTY(bool CanAddVrxPrimary READ CanAddVrxPrimary NOTIFY CanAddVrxPrimaryChanged)
    Q_PROPERTY(bool CanAddVrxSecondary READ CanAddVrxSecondary NOTIFY CanAddVrxSecondaryChanged)
    Q_PROPERTY(
        QStringList AvailableDemodulators READ AvailableDemodulators NOTIFY AvailableDemodulatorsChanged)
    Q_PROPERTY(QStringList AvailableAntennas READ AvailableAntennas NOTIFY AvailableAntennasChanged)
    Q_PROPERTY(QString LastMessage READ LastMessage NOTIFY LastMessageChanged)

public:
    // The line format of a memory file, told with an import that a line stopped.
    static QString MemoryFileLineHint();
    static constexpr const char* PropertyStoreReplacesCurrent = "Frequency.StoreReplacesCurrentEnable";
    // The memory file imported last: the import picker opens in its folder.
    static constexpr const char* PropertyLastImportFile = "Frequency.LastImportFile";
    static constexpr const char* PropertyColumnVisibleEnable = "Frequency.ColumnVisibleEnable";
    static constexpr const char* StoreFromPrefix = "Store from ";

    // Seams for tests: where the file lives in place of the engine's settings folder, and the
    // writer's write call.
    struct Options {
        std::optional<std::string> settingsFolder;
        frequency_file::WriteCall write;
    };

    explicit StoredFrequenciesViewModel(QObject* parent = nullptr);
    explicit StoredFrequenciesViewModel(Options options, QObject* parent = nullptr);
    ~StoredFrequenciesViewModel() override;
    StoredFrequenciesViewModel(const StoredFrequenciesViewModel&) = delete;
    StoredFrequenciesViewModel& operator=(const StoredFrequenciesViewModel&) = delete;

    // Lists and entries.
    const std::vector<ListRef>& AvailableLists() const { return availableLists_; }
    const std::vector<StoredFrequencyRef>& AllStoredFrequencies() const { return storedFrequencies_; }
    const std::vector<StoredFrequencyRef>& FrequencyBuffer() const { return frequencyBuffer_; }
    const ListRef& SelectedList() const { return selectedList_; }
    void SetSelectedList(ListRef list);
    const StoredFrequencyRef& SelectedFrequency() const { return selectedFrequency_; }
    void SetSelectedFrequency(StoredFrequencyRef entry);
    QSortFilterProxyModel& StoredFrequenciesFiltered();
    QObject* StoredFrequenciesFilteredObject() { return &StoredFrequenciesFiltered(); }
    // The entry the filtered view shows at a row, in its current order; null outside it.
    StoredFrequencyRef FilteredEntry(int row) const;
    int FilteredCount() const { return filtered_->rowCount(); }
    // The grid's selected entries and the cell in editing, kept by entry across every reset of the
    // filtered view; the pane changes it and tells the grid.
    StoredFrequencySelection& GridSelection() { return gridSelection_; }
    const StoredFrequencySelection& GridSelection() const { return gridSelection_; }

    int SelectedFrequencyIndex() const { return selectedFrequencyIndex_; }
    void SetSelectedFrequencyIndex(int value);
    bool MultipleRowsSelected() const { return multipleRowsSelected_; }
    void SetMultipleRowsSelected(bool value);
    bool CopyMode() const { return copyMode_; }
    void SetCopyMode(bool value);
    bool FieldEditEnabled() const { return fieldEditEnabled_; }
    void SetFieldEditEnabled(bool value);
    bool StoreReplacesCurrent() const { return storeReplacesCurrent_; }
    void SetStoreReplacesCurrent(bool value);
    bool Started() const { return started_; }
    bool CanDelete() const;
    bool CanTuneOrReplace() const;
    bool AnyLists() const { return availableLists_.size() > 1; }
    int LowerMinimum() const { return lowerMinimum_; }
    void SetLowerMinimum(int value);
    int LowerMaximum() const { return lowerMaximum_; }
    void SetLowerMaximum(int value);
    int UpperMinimum() const { return upperMinimum_; }
    void SetUpperMinimum(int value);
    int UpperMaximum() const { return upperMaximum_; }
    void SetUpperMaximum(int value);
    quint32 Version() const { return version_; }
    void SetVersion(quint32 value);
    QString OutputFileName() const { return QStringLiteral("frequencies.json"); }
    // The file's full path; empty until the module controller has named the settings folder.
    std::string FilePath() const;
    uint64_t MaxFrequency() const { return maxFrequency_; }
    QStringList AvailableDemodulators() const;
    QStringList AvailableAntennas() const;
    // The last message shown to the user (damaged file, failed save, import outcome).
    QString LastMessage() const { return lastMessage_; }

    // Sources.
    QStringList ActiveSources() const;
    QString SelectedSourceName() const { return QString::fromStdString(selectedSourceName_); }
    int SelectedSourceIndex() const { return selectedSourceIndex_; }
    void SetSelectedSourceIndex(int value);
    QStringList DropDownCommandList() const { return dropDownCommandList_; }
    bool SecondaryReceiverPresent() const;
    bool CanAddVrxPrimary() const;
    bool CanAddVrxSecondary() const;
    Q_INVOKABLE void SelectSource(int index);
    void UpdateSources();
    void BuildDropDownCommandList();

    // Operations of the pane.
    Q_INVOKABLE void AddNewList();
    void DeleteList(const ListRef& list);
    void DeleteAllFreqsInList(const ListRef& list);
    ListRef FindListByTag(const FrequencyListId& id) const;
    Q_INVOKABLE void StoreCurrentFrequency(const QString& sourceName);
    Q_INVOKABLE void ReplaceCurrentFrequency(const QString& sourceName);
    void DeleteRows(const std::vector<StoredFrequencyRef>& entries);
    void StoreBuffer(const std::vector<StoredFrequencyRef>& entries);
    Q_INVOKABLE int MoveBuffer();
    void ReloadFrequencies();
    // The filtered view reads the entries again at once (the grid after an operation that changed
    // them, before the save that follows has reported back).
    void RefreshFiltered() { RaiseFiltered(); }
    Q_INVOKABLE bool GetColumnVisibility(int column) const;
    Q_INVOKABLE void UpdateColumnVisibility(int column, bool visible);
    Q_INVOKABLE void TuneInCurrentSource();
    Q_INVOKABLE void CreateNewVrxAndTunePrimarySP();
    Q_INVOKABLE void CreateNewVrxAndTuneSecondarySP();
    Q_INVOKABLE void ImportMorvaneFile(const QString& path);
    QString LastImportFile() const;
    Q_INVOKABLE void SaveStoredFrequencies();
    void LoadStoredFrequencies();
    // Every save started so far has been written (or has failed) and reported back.
    bool SavesSettled() const { return lastSaveReported_ == lastSaveStarted_; }

    // IModule.
    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent& ev) override;
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                   const std::string& displayName, const std::string& propertyName) override;
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController* value) override;
    std::string Name() const override { return "StoredFrequencies"; }

signals:
    void StoredFrequenciesFilteredChanged();
    void SelectedFrequencyIndexChanged();
    void MultipleRowsSelectedChanged();
    void CopyModeChanged();
    void FieldEditEnabledChanged();
    void StoreReplacesCurrentChanged();
    void StartedChanged();
    void CanDeleteChanged();
    void CanTuneOrReplaceChanged();
    void AnyListsChanged();
    void LowerMinimumChanged();
    void LowerMaximumChanged();
    void UpperMinimumChanged();
    void UpperMaximumChanged();
    void VersionChanged();
    void ActiveSourcesChanged();
    void SelectedSourceNameChanged();
    void SelectedSourceIndexChanged();
    void DropDownCommandListChanged();
    void SecondaryReceiverPresentChanged();
    void CanAddVrxPrimaryChanged();
    void CanAddVrxSecondaryChanged();
    void AvailableDemodulatorsChanged();
    void AvailableAntennasChanged();
    void LastMessageChanged();
    // Also written to standard error and shown in the program's message box.
    void messageRaised(const QString& text);
    // Every finished write of the file, with its error text (empty on success).
    void saveFinished(const QString& error);

private:
    struct SourceValues {
        uint64_t frequencyHz = 0;
        int32_t lower = 0;
        int32_t upper = 0;
        int32_t demodulatorIndex = 0;
        int32_t antennaIndex = 0;
    };

    IRadioDeviceController* Controller(const std::string& sourceName) const;
    std::optional<SourceValues> ReadSource(const std::string& sourceName) const;
    void UpdateModuleController();
    void RaiseFiltered();
    void ShowMessage(const QString& text);
    void OnSaveDone(uint64_t generation, const QString& error);

    Options options_;
    std::vector<StoredFrequencyRef> storedFrequencies_;
    std::vector<StoredFrequencyRef> frequencyBuffer_;
    std::vector<ListRef> availableLists_;
    ListRef selectedList_;
    StoredFrequencyRef selectedFrequency_;
    StoredFrequenciesTableModel* table_ = nullptr;
    StoredFrequenciesFilterModel* filtered_ = nullptr;
    StoredFrequencySelection gridSelection_{*this};

    IModuleController* moduleController_ = nullptr;
    bool registered_ = false;
    std::string settingsFolder_;
    int selectedFrequencyIndex_ = 0;
    bool multipleRowsSelected_ = false;
    bool copyMode_ = false;
    bool fieldEditEnabled_ = false;
    bool storeReplacesCurrent_ = false;
    bool started_ = false;
    int lowerMinimum_ = 0;
    int lowerMaximum_ = 0;
    int upperMinimum_ = 0;
    int upperMaximum_ = 0;
    quint32 version_ = 0;
    uint64_t maxFrequency_ = 0;
    std::string selectedSourceName_ = "Primary SP";
    int selectedSourceIndex_ = 0;
    QStringList dropDownCommandList_;
    QString lastMessage_;
    // The file could be neither read nor moved aside: writing would destroy it.
    bool saveBlocked_ = false;
    // A failed save is told once until a save succeeds again.
    bool saveFailureTold_ = false;
    uint64_t lastSaveStarted_ = 0;
    uint64_t lastSaveReported_ = 0;
    // Last, so that it is joined (its last write finished) before anything it reports to goes.
    veltrix::native::QtCallQueue* posted_ = nullptr;
    std::unique_ptr<frequency_file::Writer> writer_;
};

// From now on the "Frequencies" pane holds this model.
void RegisterStoredFrequenciesModule();
