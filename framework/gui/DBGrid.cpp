#include "framework/gui/DBGrid.h"

#include "framework/base/FormatSettings.h"
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/gui/DataSetTableModel.h"
#include "framework/gui/Guarded.h"
#include "framework/gui/Keys.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace {

// How many characters a field's values take when shown: a text field its
// size, numbers and dates the length of their usual texts.
int DisplayWidth(const TField& Field) {
  const std::shared_ptr<const FormatSettings> format = GetFormatSettings();
  switch (Field.DataType()) {
  case ftString:
  case ftFixedChar:
  case ftGuid:
    return Field.Size();
  case ftSmallint:
  case ftWord:
    return 6;
  case ftInteger:
    return 11;
  case ftLargeint:
    return 15;
  case ftBoolean:
    return 5;
  case ftDate:
    return static_cast<int>(format->ShortDateFormat.size());
  case ftTime:
    return static_cast<int>(format->LongTimeFormat.size());
  case ftDateTime:
    return static_cast<int>(format->ShortDateFormat.size() + 1 + format->LongTimeFormat.size());
  default:
    return 10;
  }
}

} // namespace

// --- TColumn ----------------------------------------------------------------------

std::string TColumn::Title() const {
  if (!FTitle.empty()) return FTitle;
  const TField* field = Field();
  return field ? field->DisplayName() : FFieldName;
}

void TColumn::SetTitle(const std::string& Value) {
  FTitle = Value;
  FGrid.ApplyColumn(*this);
}

int TColumn::Width() const {
  const int index = FGrid.IndexOf(*this);
  return index >= 0 ? FGrid.columnWidth(index) : FWidth;
}

void TColumn::SetWidth(int Value) {
  FWidth = Value;
  FGrid.ApplyColumn(*this);
}

void TColumn::SetAlignment(Qt::Alignment Value) {
  FAlignment = Value;
  FGrid.ApplyColumn(*this);
}

void TColumn::SetVisible(bool Value) {
  FVisible = Value;
  FGrid.ApplyColumn(*this);
}

// --- TDBGrid ----------------------------------------------------------------------

class TDBGrid::TGridLink : public TDataLink {
public:
  explicit TGridLink(TDBGrid& grid) : FGrid(grid) {}

protected:
  void ActiveChanged() override { FGrid.SetUpColumns(); }
  void LayoutChanged() override { FGrid.SetUpColumns(); }
  void DataSetChanged() override {
    if (FGrid.FModel->Reading()) return;
    // A record being inserted or edited is not among the rows read: they are
    // read again once it is posted or cancelled.
    if (DataSet()->State() != dsBrowse) return;
    FGrid.FModel->Reset(DataSet());
    FGrid.ShowCurrentRecord();
  }
  void DataSetScrolled(int) override {
    if (!FGrid.FModel->Reading()) FGrid.ShowCurrentRecord();
  }
  void RecordChanged(TField*) override {
    if (!FGrid.FModel->Reading()) FGrid.FModel->RefreshCurrentRecord();
  }

private:
  TDBGrid& FGrid;
};

TField* TColumn::Field() const {
  TDataSet* dataSet = FGrid.FLink->DataSet();
  return dataSet && dataSet->Active() ? dataSet->FindField(FFieldName) : nullptr;
}

TDBGrid::TDBGrid(QWidget* Parent)
    : QTableView(Parent), FLink(std::make_unique<TGridLink>(*this)),
      FModel(std::make_unique<TDataSetTableModel>()) {
  setModel(FModel.get());
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->hide();
  QObject::connect(selectionModel(), &QItemSelectionModel::currentRowChanged,
                   [this](const QModelIndex& current) {
                     if (!FSyncing && current.isValid()) Guarded([&] { RowChosen(current.row()); });
                   });
}

// The view lets go of the model before the model goes.
TDBGrid::~TDBGrid() {
  setModel(nullptr);
}

TDataSource* TDBGrid::DataSource() const {
  return FLink->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* Value) {
  FLink->SetDataSource(Value);
  SetUpColumns();
}

TColumn& TDBGrid::AddColumn(const std::string& FieldName) {
  if (!FOwnColumns) FColumns.clear();
  FOwnColumns = true;
  FColumns.push_back(std::make_unique<TColumn>(*this, FieldName));
  SetUpColumns();
  return *FColumns.back();
}

void TDBGrid::ClearColumns() {
  FOwnColumns = false;
  SetUpColumns();
}

bool TDBGrid::ShowTitles() const {
  return !horizontalHeader()->isHidden(); // also before the grid shows
}

void TDBGrid::SetShowTitles(bool Value) {
  horizontalHeader()->setVisible(Value);
  for (const auto& column : FColumns)
    ApplyColumn(*column);
}

void TDBGrid::SetRowSelect(bool Value) {
  FRowSelect = Value;
  setSelectionBehavior(Value ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void TDBGrid::SetUpColumns() {
  TDataSet* dataSet = FLink->Active() ? FLink->DataSet() : nullptr;
  if (!FOwnColumns) {
    FColumns.clear();
    if (dataSet)
      for (TField* field : dataSet->Fields())
        if (field->Visible()) FColumns.push_back(std::make_unique<TColumn>(*this, field->FieldName()));
  }
  std::vector<TDataSetTableModel::TColumnInfo> columns;
  for (const auto& column : FColumns)
    columns.push_back({column->Field(), QString::fromStdString(column->Title()), column->FAlignment});
  FModel->Reset(dataSet);
  FModel->SetColumns(std::move(columns));
  for (const auto& column : FColumns)
    ApplyColumn(*column);
  if (OnSetUpColumns) OnSetUpColumns(this);
  ShowCurrentRecord();
}

int TDBGrid::IndexOf(const TColumn& Column) const {
  for (int i = 0; i < ColumnCount(); ++i)
    if (&Columns(i) == &Column) return i;
  return -1;
}

// One column's settings reach the view without setting the columns up again,
// so that the set-up hook may change them.
void TDBGrid::ApplyColumn(const TColumn& Column) {
  const int index = IndexOf(Column);
  if (index < 0 || index >= FModel->columnCount()) return;
  FModel->SetColumnLook(index, QString::fromStdString(Column.Title()), Column.FAlignment);
  setColumnHidden(index, !Column.FVisible);
  if (Column.FWidth > 0)
    setColumnWidth(index, Column.FWidth);
  else if (const TField* field = Column.Field())
    setColumnWidth(index, DefaultWidth(*field, Column.Title()));
  if (!Column.FVisible && currentIndex().column() == index) ShowCurrentRecord();
}

// A column the program gave no width shows its field's display width in
// average characters of the grid's font, and its title whole when titles
// show; the cell's margins come on top.
int TDBGrid::DefaultWidth(const TField& Field, const std::string& Title) const {
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
  const int width = DisplayWidth(Field) * fontMetrics().averageCharWidth() + margins;
  if (!ShowTitles()) return width;
  // The title as the header measures it: in bold, as a highlighted section
  // draws it, within the header's margins.
  QFont bold = horizontalHeader()->font();
  bold.setBold(true);
  const int titleMargins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
  return std::max(width, QFontMetrics(bold).horizontalAdvance(QString::fromStdString(Title)) + titleMargins);
}

// The keys move the cursor from its cell, and from a hidden one they move it
// nowhere: the cursor keeps its column unless that is hidden, and then takes
// the first one shown.
int TDBGrid::CursorColumn() const {
  const QModelIndex current = currentIndex();
  if (current.isValid() && !isColumnHidden(current.column())) return current.column();
  for (int column = 0; column < FModel->columnCount(); ++column)
    if (!isColumnHidden(column)) return column;
  return 0;
}

void TDBGrid::ShowCurrentRecord() {
  const int row = FModel->RowOfCurrentRecord();
  FSyncing = true;
  if (row < 0) {
    selectionModel()->clearCurrentIndex();
  } else {
    const int column = CursorColumn();
    const auto flags = QItemSelectionModel::ClearAndSelect |
                       (FRowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(FModel->index(row, column), flags);
  }
  FSyncing = false;
}

// The dataset goes to the chosen row's record; when it cannot (a pending
// change that does not post), the current row goes back to its record.
void TDBGrid::RowChosen(int Row) {
  TDataSet* dataSet = FLink->DataSet();
  if (!dataSet || Row >= FModel->rowCount()) return;
  try {
    dataSet->GotoBookmark(FModel->Bookmark(Row));
  } catch (...) {
    ShowCurrentRecord();
    throw;
  }
}

void TDBGrid::keyPressEvent(QKeyEvent* Event) {
  char32_t key = KeyCharOf(*Event);
  if (key != 0 && OnKeyPress) {
    Guarded([&] { OnKeyPress(this, key); });
    if (key == 0) {
      Event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(Event);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (OnDblClick) Guarded([this] { OnDblClick(this); });
  QTableView::mouseDoubleClickEvent(Event);
}
