/*
 * Answers row questions about the grid's selection, Shift anchor and open editor by comparing
 * entry references with what the model's filtered view shows at that moment. Row numbers are not
 * stored, so the answers follow the current sort order and list. An entry that has left the view
 * stays in the stored selection but is missing from Shown and Rows.
 */
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequencySelection.h"

#include <algorithm>

#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"

void StoredFrequencySelection::Clear() {
    selected_.clear();
    anchor_.reset();
    editingEntry_.reset();
    editingColumn_ = -1;
}

int StoredFrequencySelection::RowOf(const StoredFrequencyRef& entry) const {
    if (!entry) {
        return -1;
    }
    // A linear scan that Shown and Rows repeat for each selected entry.
    for (int row = 0, n = model_.FilteredCount(); row < n; ++row) {
        if (model_.FilteredEntry(row) == entry) {
            return row;
        }
    }
    return -1;
}

std::vector<StoredFrequencyRef> StoredFrequencySelection::Shown() const {
    std::vector<StoredFrequencyRef> out;
    for (const auto& e : selected_) {
        if (RowOf(e) >= 0) {
            out.push_back(e);
        }
    }
    return out;
}

std::vector<int> StoredFrequencySelection::Rows() const {
    std::vector<int> out;
    for (const auto& e : selected_) {
        if (const int row = RowOf(e); row >= 0) {
            out.push_back(row);
        }
    }
    return out;
}

bool StoredFrequencySelection::IsRowSelected(int row) const {
    const auto entry = model_.FilteredEntry(row);
    return entry && std::find(selected_.begin(), selected_.end(), entry) != selected_.end();
}

void StoredFrequencySelection::BeginEdit(StoredFrequencyRef entry, int column) {
    editingEntry_ = std::move(entry);
    editingColumn_ = column;
}

bool StoredFrequencySelection::EndEdit() {
    if (!editingEntry_) {
        return false;
    }
    editingEntry_.reset();
    editingColumn_ = -1;
    return true;
}

bool StoredFrequencySelection::IsCellEditing(int row, int column) const {
    if (!editingEntry_ || column != editingColumn_) {
        return false;
    }
    // A row outside the view gives a null entry, which cannot equal the edited entry, known to be
    // set here.
    return model_.FilteredEntry(row) == editingEntry_;
}
