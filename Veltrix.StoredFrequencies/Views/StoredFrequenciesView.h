#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <functional>
#include <vector>

#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"
#include "Veltrix.StoredFrequencies/Views/StoredFrequenciesGridModel.h"
#include "Veltrix.StoredFrequencies/Views/StoredFrequencyListsModel.h"

class StoredFrequenciesViewModel;
class StoredFrequencySelection;

// The "Frequencies" pane's code-behind: every gesture on the tool bar, the grid and the list tabs
// becomes a call on the model it shows. The grid's selection (in selection order) and the cell
// being edited are kept in the model (StoredFrequencySelection); what is the pane's alone lives
// here (visible columns, whether the row menu may open, the tab title being edited). Any other
// data context leaves the model calls out.
class StoredFrequenciesView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(StoredFrequenciesViewBase)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QObject* gridModel READ gridModel CONSTANT)
    Q_PROPERTY(QObject* listsModel READ listsModel CONSTANT)
    Q_PROPERTY(int currentListIndex READ currentListIndex NOTIFY currentListIndexChanged)
    Q_PROPERTY(QVariantList columnVisible READ columnVisible NOTIFY columnVisibleChanged)
    Q_PROPERTY(bool rowMenuAllowed READ rowMenuAllowed NOTIFY rowMenuAllowedChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(int sortOrder READ sortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)

public:
    static constexpr int ColumnCount = 6;
    static constexpr int FrequencyColumn = 0;
    static constexpr int DescriptionColumn = 1;
    static constexpr int DemodulatorColumn = 2;
    static constexpr int LowerColumn = 3;
    static constexpr int UpperColumn = 4;
    static constexpr int AntennaColumn = 5;
    static constexpr uint64_t MinimumFrequencyHz = 1;
    static constexpr uint64_t MaximumFrequencyHz = 2000000000;

    // The import's file picker: a future with the chosen file's local path, empty when cancelled.
    using FilePicker = std::function<QFuture<QString>()>;

    explicit StoredFrequenciesView(QQuickItem* parent = nullptr);
    ~StoredFrequenciesView() override;

    QObject* viewModel() const { return dataContext_; }
    void setViewModel(QObject* value);
    QObject* gridModel() { return &grid_; }
    QObject* listsModel() { return &lists_; }
    int currentListIndex() const;
    QVariantList columnVisible() const;
    bool rowMenuAllowed() const { return rowMenuAllowed_; }
    int selectedIndex() const;
    int selectedCount() const { return static_cast<int>(SelectedEntries().size()); }
    int sortOrder() const { return sortOrder_; }
    bool editing() const;

    // Tests put their own picker in place of the toolkit's file dialog.
    void SetFilePicker(FilePicker picker) { picker_ = std::move(picker); }

    static QString FindHeaderText(int column);
    // The grid's selected entries, in the order they were selected, that it still shows.
    std::vector<StoredFrequencyRef> SelectedEntries() const;
    // Grid rows of the selected entries, in selection order.
    std::vector<int> SelectedRows() const;
    bool IsRowSelected(int row) const;
    bool IsCellEditing(int row, int column) const;
    // The text a cell shows.
    QString CellText(int row, int column) const;
    QVariant CellEditValue(int row, int column) const;
    bool IsColumnVisible(int column) const;
    StoredFrequenciesViewModel* Model() const;

    // Tool bar.
    Q_INVOKABLE void storeCurrentFrequency();
    Q_INVOKABLE void storeFrom(const QString& item);
    Q_INVOKABLE void replaceCurrentFrequency();
    Q_INVOKABLE void deleteSelectedRows();
    Q_INVOKABLE void toggleLock();
    Q_INVOKABLE void importMorvane();

    // List tabs.
    Q_INVOKABLE void selectList(int index);
    Q_INVOKABLE void addList();
    // A double click on a tab's label: the text the editor opens with, or nothing (undefined)
    // when the tab may not be renamed.
    Q_INVOKABLE QVariant beginRename(int index);
    // The editor closes: a commit (Enter, Tab) with a text takes it as the title and saves;
    // everything else keeps the title it had when the editor opened.
    Q_INVOKABLE void finishRename(int index, const QString& text, bool commit);
    Q_INVOKABLE void deleteList(const QString& listId);

    // Grid.
    Q_INVOKABLE void cellPressed(int row, int button, int modifiers);
    Q_INVOKABLE bool headerPressed(int column, int button);
    Q_INVOKABLE QVariantList columnMenuEntries() const;
    Q_INVOKABLE void setColumnVisible(int column, bool visible);
    Q_INVOKABLE bool gridKeyPressed(int key, int modifiers);
    Q_INVOKABLE bool beginEdit(int row, int column);
    // Takes a typed text (numbers, description) or a chosen index (demodulator, antenna). A value
    // that is no whole number, or lies outside the cell's limits, is refused: the entry keeps its
    // value and the cell stays in editing. False when refused or when nothing was being edited.
    Q_INVOKABLE bool commitEdit(const QVariant& value);
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void selectRow(int row);
    Q_INVOKABLE void tuneSelected();
    Q_INVOKABLE void newVrxPrimary();
    Q_INVOKABLE void newVrxSecondary();

    void InitialiseColumnVisibility();
    void UpdateFilterLowerLimits(int demodulatorValue);
    void UpdateFilterUpperLimits(int demodulatorValue);

signals:
    void viewModelChanged();
    void currentListIndexChanged();
    void columnVisibleChanged();
    void rowMenuAllowedChanged();
    void selectionChanged();
    void sortOrderChanged();
    void editingChanged();
    // The grid brings a row into view.
    void scrollToRowRequested(int row);

private:
    void OnModelPropertyChanged(const QString& name);
    void SetSelection(std::vector<StoredFrequencyRef> entries);
    void SetRowMenuAllowed(bool value);
    void EndEditing();
    void RefreshLists();
    int RowOf(const StoredFrequencyRef& entry) const;
    // The model's grid selection; null without a model.
    StoredFrequencySelection* Selection() const;

    QPointer<QObject> dataContext_;
    QPointer<StoredFrequenciesViewModel> model_;
    QMetaObject::Connection modelConnection_;
    StoredFrequenciesGridModel grid_;
    StoredFrequencyListsModel lists_;
    bool columnVisible_[ColumnCount] = {true, true, true, true, true, true};
    bool rowMenuAllowed_ = true;
    int sortOrder_ = -1;
    QString previousListName_;
    FilePicker picker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
