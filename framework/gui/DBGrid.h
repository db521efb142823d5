#pragma once
// TDBGrid: the records of a data source's dataset as the rows of a table,
// one column per field (Columns), read-only.
//
// The grid's current row and the dataset's current record follow each other:
// choosing a row moves the dataset there, and moving the dataset (Next,
// Locate, a search, reopening) moves the current row.
//
// Rows are read as the view needs them: the grid reads the dataset a block of
// records at a time, from the first, and keeps the texts it shows with each
// record's bookmark. To read a block it walks the dataset with its controls
// disabled and puts it back on the record it was on (the dataset's scroll
// events do fire). It reads only while the dataset is browsing: a dataset
// being edited would post. The rows are read again whenever the dataset's
// records change as a whole (a post, a delete, a refresh, reopening).
//
// Columns are made one per visible field each time the dataset opens, unless
// the program added its own (AddColumn). A column is as wide as its field's
// display width (a text field's size, numbers and dates their usual texts) in
// average characters of the grid's font, or its title when titles show,
// unless the program sets a width. OnSetUpColumns runs whenever the columns
// have been set up, so that rules about widths go there.
// OnDblClick and OnKeyPress run before the grid's own handling; a key-press
// handler that sets the character to 0 consumes it.

#include "framework/gui/Controls.h"
#include "framework/gui/Forms.h"

#include <QTableView>

#include <memory>
#include <string>
#include <vector>

class TDataSource;
class TDataSetTableModel;
class TDBGrid;
class TField;

class TColumn {
public:
  TColumn(TDBGrid& Grid, const std::string& FieldName) : FGrid(Grid), FFieldName(FieldName) {}

  const std::string& FieldName() const { return FFieldName; }
  // The field of that name while the dataset is open; null otherwise.
  TField* Field() const;
  // The field's display name unless set.
  std::string Title() const;
  void SetTitle(const std::string& Value);
  int Width() const;
  void SetWidth(int Value);
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

private:
  friend class TDBGrid;

  TDBGrid& FGrid;
  std::string FFieldName;
  std::string FTitle;
  int FWidth = 0; // 0: from the field
  Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  bool FVisible = true;
};

class TDBGrid : public QTableView, public TControl {
public:
  explicit TDBGrid(QWidget* Parent);
  ~TDBGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);

  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  TColumn& Columns(int Index) const { return *FColumns.at(static_cast<std::size_t>(Index)); }
  // Columns of the program's choosing replace the ones made from the fields.
  TColumn& AddColumn(const std::string& FieldName);
  // Back to one column per field.
  void ClearColumns();

  bool ShowTitles() const;
  void SetShowTitles(bool Value);
  // The whole row is selected, rather than one cell.
  bool RowSelect() const { return FRowSelect; }
  void SetRowSelect(bool Value);

  bool StopsEnterNavigation() const override { return true; }

  TNotifyEvent OnDblClick;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnSetUpColumns;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
  friend class TColumn;
  class TGridLink;

  // Makes the default columns when the program added none, binds the columns
  // to the fields and shows them.
  void SetUpColumns();
  int IndexOf(const TColumn& Column) const;
  void ApplyColumn(const TColumn& Column);
  int DefaultWidth(const TField& Field, const std::string& Title) const;
  // Puts the current row on the dataset's current record.
  void ShowCurrentRecord();
  int CursorColumn() const;
  void RowChosen(int Row);

  std::unique_ptr<TGridLink> FLink;
  std::unique_ptr<TDataSetTableModel> FModel;
  std::vector<std::unique_ptr<TColumn>> FColumns;
  bool FOwnColumns = false;
  bool FRowSelect = false;
  bool FSyncing = false; // the current row is being set from the dataset
};
