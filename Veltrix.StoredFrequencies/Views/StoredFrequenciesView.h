#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QFuture>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <functional>
#include <vector>

#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"

class StoredFrequenciesViewModel;
class StoredFrequenciesView;

// The grid's six columns over the model's filtered view (which has one column of roles). Any change
// of the filtered view resets it: the view keeps selection and editing by entry, not by row, so
// both survive the reset that follows every save.
class StoredFrequenciesGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        // What the editor starts from: the number, the index or the text.
        EditValueRole = Qt::UserRole + 1,
        SelectedRole,
        EditingRole,
    };

    explicit StoredFrequenciesGridModel(StoredFrequenciesView& view);

    void SetSource(QAbstractItemModel* source);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Selection or editing changed: every cell's state roles are read again.
    void StateChanged();
    void RowChanged(int row);

private:
    StoredFrequenciesView& view_;
    QPointer<QAbstractItemModel> source_;
    QList<QMetaObject::Connection> connections_;
    bool resetting_ = false;
};

// The list tabs: the model's lists in order, the adder last.
class StoredFrequencyListsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { TitleRole = Qt::UserRole + 1, IsAdderRole, IsCloseableRole, ListIdRole };

    explicit StoredFrequencyListsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Takes the lists when their order, members or titles differ from those shown; a reset would
    // close a title editor that is open, so an unchanged list is left alone.
    void Update(const std::vector<ListRef>& lists);
    const std::vector<ListRef>& Lists() const { return lists_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<ListRef> lists_;
    std::vector<settings_json::Text> titles_;
};

// The "Frequencies" pane's code-behind: every gesture on the tool bar, the grid and the list tabs
// becomes a call on the model it shows, and the pane's own state lives here (selected rows in
// selection order, the cell being edited, visible columns, whether the row menu may open, the
// tab title being edited). Any other data context leaves the model calls out.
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
    bool editing() const { return editingEntry_ != nullptr; }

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

    QPointer<QObject> dataContext_;
    QPointer<StoredFrequenciesViewModel> model_;
    QMetaObject::Connection modelConnection_;
    StoredFrequenciesGridModel grid_{*this};
    StoredFrequencyListsModel lists_;
    std::vector<StoredFrequencyRef> selected_;
    StoredFrequencyRef anchor_;
    StoredFrequencyRef editingEntry_;
    int editingColumn_ = -1;
    bool columnVisible_[ColumnCount] = {true, true, true, true, true, true};
    bool rowMenuAllowed_ = true;
    int sortOrder_ = -1;
    QString previousListName_;
    FilePicker picker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
