#pragma once
// The rows a TDBGrid shows: texts read from the dataset a block at a time
// (see DBGrid.h), each row with its record's bookmark.

#include "framework/data/FieldTypes.h"

#include <QAbstractTableModel>

#include <map>
#include <vector>

class TDataSet;
class TField;

class TDataSetTableModel : public QAbstractTableModel {
public:
  // Records read per block.
  static constexpr int BlockSize = 64;

  struct TColumnInfo {
    TField* Field; // null for a column whose field is missing
    QString Title;
    Qt::Alignment Alignment;
  };

  // Forgets every row; the dataset (null when closed) is read again from its
  // first record as the view asks.
  void Reset(TDataSet* DataSet);
  void SetColumns(std::vector<TColumnInfo> Columns);
  // A new title or alignment for one column; its texts stay.
  void SetColumnLook(int Index, const QString& Title, Qt::Alignment Alignment);
  // The row of the dataset's current record, reading on until it is found;
  // -1 when it cannot be found.
  int RowOfCurrentRecord();
  const TDataSetBookmark& Bookmark(int Row) const { return FRows.at(static_cast<std::size_t>(Row)).Bookmark; }
  // Shows the current record's fields again (its row, when read).
  void RefreshCurrentRecord();
  // True while the model walks the dataset: the notifications that causes are
  // its own.
  bool Reading() const { return FReading; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

private:
  struct TRow {
    TDataSetBookmark Bookmark;
    std::vector<QString> Texts;
  };

  bool CanRead() const;
  void ReadBlock();
  std::vector<QString> TextsOfCurrentRecord() const;

  TDataSet* FDataSet = nullptr;
  std::vector<TColumnInfo> FColumns;
  std::vector<TRow> FRows;
  std::map<TDataSetBookmark, int> FRowOf;
  bool FAtEnd = true;
  bool FReading = false;
};
