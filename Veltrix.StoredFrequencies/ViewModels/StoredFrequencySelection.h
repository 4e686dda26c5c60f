#pragma once

#include <utility>
#include <vector>

#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"

class StoredFrequenciesViewModel;

// The grid's selected entries (in the order they were selected), the anchor of a Shift range and
// the cell being edited. All of it is kept by entry, not by row: the filtered view is reset by
// every save, sort and list change, and both the selection and an open editor must outlive that.
// An entry the filtered view no longer shows counts as not selected. Plain state: whoever changes
// it tells the grid.
class StoredFrequencySelection {
public:
    explicit StoredFrequencySelection(const StoredFrequenciesViewModel& model) : model_(model) {}

    // Nothing selected, no anchor, nothing in editing.
    void Clear();

    // The row the filtered view shows `entry` at, or -1.
    int RowOf(const StoredFrequencyRef& entry) const;

    // The selection as it was set, shown or not.
    const std::vector<StoredFrequencyRef>& Entries() const { return selected_; }
    void Set(std::vector<StoredFrequencyRef> entries) { selected_ = std::move(entries); }
    // The selected entries the filtered view still shows, in selection order.
    std::vector<StoredFrequencyRef> Shown() const;
    // Their rows, in selection order.
    std::vector<int> Rows() const;
    bool IsRowSelected(int row) const;

    const StoredFrequencyRef& Anchor() const { return anchor_; }
    void SetAnchor(StoredFrequencyRef entry) { anchor_ = std::move(entry); }

    const StoredFrequencyRef& EditingEntry() const { return editingEntry_; }
    int EditingColumn() const { return editingColumn_; }
    void BeginEdit(StoredFrequencyRef entry, int column);
    // False when nothing was in editing.
    bool EndEdit();
    bool IsCellEditing(int row, int column) const;

private:
    const StoredFrequenciesViewModel& model_;
    std::vector<StoredFrequencyRef> selected_;
    StoredFrequencyRef anchor_;
    StoredFrequencyRef editingEntry_;
    int editingColumn_ = -1;
};
