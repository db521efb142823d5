/*
 * Serves a dataset's records to a Qt table view as rows of display texts, which are read lazily a
 * block at a time. Reset and SetColumns drop every row, so reading starts again from the first
 * record. The view pulls more rows through canFetchMore and fetchMore, and RowOfCurrentRecord
 * reads blocks until the dataset's current bookmark has a row. Each row keeps its record's
 * bookmark beside its texts, and FRowOf maps each bookmark back to its row number. FAtEnd and
 * FReading stop any read once the end has been reached or while a read is under way, and reads
 * happen only while the dataset browses.
 */
#include "framework/gui/DataSetTableModel.h"

#include "framework/data/DataSet.h"
#include "framework/gui/Guarded.h"

void TDataSetTableModel::Reset(TDataSet* DataSet) {
  beginResetModel();
  FDataSet = DataSet;
  FRows.clear();
  FRowOf.clear();
  // With no open dataset there is nothing to read, so FAtEnd starts true; an open dataset starts
  // unread.
  FAtEnd = !DataSet || !DataSet->Active();
  endResetModel();
}

void TDataSetTableModel::SetColumns(std::vector<TColumnInfo> Columns) {
  beginResetModel();
  FColumns = std::move(Columns);
  FRows.clear();
  FRowOf.clear();
  // The stored texts belong to the old columns, so the rows are dropped and read again for the new
  // fields.
  FAtEnd = !FDataSet || !FDataSet->Active();
  endResetModel();
}

void TDataSetTableModel::SetColumnLook(int Index, const QString& Title, Qt::Alignment Alignment) {
  TColumnInfo& column = FColumns.at(static_cast<std::size_t>(Index));
  column.Title = Title;
  column.Alignment = Alignment;
  emit headerDataChanged(Qt::Horizontal, Index, Index);
  // Only the alignment role changes for cells here, because the title lives in the header data.
  if (rowCount() > 0) emit dataChanged(index(0, Index), index(rowCount() - 1, Index), {Qt::TextAlignmentRole});
}

bool TDataSetTableModel::CanRead() const {
  // A dataset that is inserting or editing would post if it were moved, so reading waits for the
  // browse state.
  return !FAtEnd && !FReading && FDataSet && FDataSet->Active() && FDataSet->State() == dsBrowse;
}

int TDataSetTableModel::RowOfCurrentRecord() {
  if (!FDataSet || !FDataSet->Active() || FDataSet->IsEmpty()) return -1;
  const TDataSetBookmark current = FDataSet->GetBookmark();
  // A record with no bookmark cannot be matched against any row.
  if (current.empty()) return -1;
  // Each pass reads one more block, ending once the bookmark is found or nothing more can be read.
  for (;;) {
    if (auto found = FRowOf.find(current); found != FRowOf.end()) return found->second;
    if (!CanRead()) return -1;
    ReadBlock();
  }
}

void TDataSetTableModel::RefreshCurrentRecord() {
  if (!FDataSet || !FDataSet->Active() || FDataSet->IsEmpty()) return;
  const auto found = FRowOf.find(FDataSet->GetBookmark());
  // A record not read yet has no row; its texts will come with its block.
  if (found == FRowOf.end()) return;
  FRows[static_cast<std::size_t>(found->second)].Texts = TextsOfCurrentRecord();
  emit dataChanged(index(found->second, 0), index(found->second, columnCount() - 1));
}

std::vector<QString> TDataSetTableModel::TextsOfCurrentRecord() const {
  std::vector<QString> texts;
  texts.reserve(FColumns.size());
  for (const TColumnInfo& column : FColumns)
    texts.push_back(column.Field ? QString::fromStdString(column.Field->DisplayText()) : QString());
  return texts;
}

// Walks on from the last row read with the dataset's controls disabled, then
// goes back to the record the dataset was on.
void TDataSetTableModel::ReadBlock() {
  std::vector<TRow> block;
  // The walk moves the dataset, so the record it was on is kept here to return to.
  const TDataSetBookmark where = FDataSet->GetBookmark();
  FReading = true;
  FDataSet->DisableControls();
  try {
    // The first read starts at the first record; later reads resume just after the last row's
    // bookmark.
    if (FRows.empty()) {
      FDataSet->First();
    } else {
      FDataSet->GotoBookmark(FRows.back().Bookmark);
      FDataSet->Next();
    }
    while (static_cast<int>(block.size()) < BlockSize && !FDataSet->Eof()) {
      block.push_back({FDataSet->GetBookmark(), TextsOfCurrentRecord()});
      FDataSet->Next();
    }
    // Eof is checked after the last Next, so a block ending exactly on the last record also marks
    // the end.
    FAtEnd = FDataSet->Eof();
    if (!where.empty()) FDataSet->GotoBookmark(where);
  } catch (...) {
    // After a failure, canFetchMore stays false until the next reset.
    FAtEnd = true;
    FDataSet->EnableControls();
    FReading = false;
    throw;
  }
  FDataSet->EnableControls();
  FReading = false;
  // When no new record is found, no rows are inserted and the view hears nothing.
  if (block.empty()) return;
  const int first = rowCount();
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(block.size()) - 1);
  for (TRow& row : block) {
    // Before the push, rowCount() equals the index the new row gets.
    FRowOf.emplace(row.Bookmark, rowCount());
    FRows.push_back(std::move(row));
  }
  endInsertRows();
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto column = static_cast<std::size_t>(index.column());
  if (role == Qt::DisplayRole) return FRows.at(static_cast<std::size_t>(index.row())).Texts.at(column);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(FColumns.at(column).Alignment);
  return {};
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return FColumns[static_cast<std::size_t>(section)].Title;
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(FColumns[static_cast<std::size_t>(section)].Alignment);
  return {};
}

bool TDataSetTableModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && CanRead();
}

void TDataSetTableModel::fetchMore(const QModelIndex& parent) {
  // ReadBlock rethrows its failures, and Guarded handles them here.
  if (canFetchMore(parent)) Guarded([this] { ReadBlock(); });
}
