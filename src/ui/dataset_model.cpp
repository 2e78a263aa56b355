/*
 * Implements a window-sized table model: rows_ holds only the lines ReadViewRows returns around
 * the active record, read again by Sync on scroll and change events and patched by
 * UpdateActiveLine when only the current record changed. ShownFields maps each column to a field
 * index once per read and keeps it in shown_, so data() needs no name lookups. Replace reconciles
 * the row count with insert and remove notices before swapping in the new lines, then emits synced
 * with the active line, which the grid uses to place its selection. The constructor registers the
 * data observer that the destructor removes.
 */
#include "ui/dataset_model.h"

#include <QApplication>
#include <QFont>
#include <algorithm>

#include "platform/paths.h"
#include "platform/text.h"
#include "shell/dataset_text.h"
#include "ui/widgets.h"

namespace rotu::ui {

DatasetModel::DatasetModel(dataset::TTzDbf& dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset) {
  observer_ = dataset_.AddDataObserver(
      [this](dataset::DataEvent event, dataset::TField*) { OnDataEvent(event); });
  // Reading at once lets a dataset that is already open show its lines without waiting for an
  // event.
  Sync();
}

DatasetModel::~DatasetModel() {
  dataset_.RemoveDataObserver(observer_);
}

void DatasetModel::SetColumns(std::vector<Column> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  rows_.clear();
  active_ = -1;
  endResetModel();
  Sync();
}

void DatasetModel::SetColumnTitle(int column, const QString& title, bool underlined) {
  // An unknown column is ignored, and an unchanged title sends no header signal.
  if (column < 0 || static_cast<size_t>(column) >= columns_.size()) return;
  Column& c = columns_[static_cast<size_t>(column)];
  if (c.title == title && c.underlined == underlined) return;
  c.title = title;
  c.underlined = underlined;
  Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

int DatasetModel::ColumnCount() const {
  // Set columns count even while the dataset is closed; without them the count is the field count,
  // and only while active.
  if (!columns_.empty()) return static_cast<int>(columns_.size());
  return dataset_.Active() ? static_cast<int>(dataset_.Fields().size()) : 0;
}

std::string DatasetModel::ColumnField(int column) const {
  if (column < 0 || column >= ColumnCount()) return "";
  if (!columns_.empty()) return columns_[static_cast<size_t>(column)].field;
  return dataset_.Fields()[static_cast<size_t>(column)]->FieldName();
}

void DatasetModel::SetLineCount(int lines) {
  lines = std::max(lines, 1);
  // The lines are only read again when the count really changes.
  if (lines == lines_) return;
  lines_ = lines;
  Sync();
}

int32_t DatasetModel::RecNoAt(int line) const {
  return line >= 0 && static_cast<size_t>(line) < rows_.size()
             ? rows_[static_cast<size_t>(line)].recno
             : 0;
}

// --- Following the dataset -----------------------------------------------------------------------

void DatasetModel::OnDataEvent(dataset::DataEvent event) {
  switch (event) {
    case dataset::DataEvent::kStateChange:
      // On closing, the model is emptied and synced(-1) emitted here, without calling Sync.
      if (!dataset_.Active()) {
        // Closed: nothing to show, and the fields the columns named are gone.
        beginResetModel();
        rows_.clear();
        shown_.clear();
        active_ = -1;
        endResetModel();
        Q_EMIT synced(active_);
      } else if (columns_.empty()) {
        // Opened: the columns are the table's fields.
        beginResetModel();
        rows_.clear();
        active_ = -1;
        endResetModel();
      }
      break;
    case dataset::DataEvent::kDataSetScroll:
    case dataset::DataEvent::kDataSetChange:
      Sync();
      break;
    case dataset::DataEvent::kRecordChange:
    case dataset::DataEvent::kFieldChange:
      // A change to the current record redraws just its line instead of reading the whole window.
      UpdateActiveLine();
      break;
  }
}

std::vector<DatasetModel::Shown> DatasetModel::ShownFields() const {
  std::vector<Shown> shown;
  const auto& fields = dataset_.Fields();
  const int count = ColumnCount();
  for (int column = 0; column < count; ++column) {
    Shown s;
    if (columns_.empty()) {
      s.field = column;
    } else {
      const std::string& name = columns_[static_cast<size_t>(column)].field;
      for (size_t f = 0; f < fields.size(); ++f) {
        // Names match trimmed and in any case; a name with no field leaves field at -1 and type
        // 'C', and that column shows empty texts.
        if (platform::EqualsIgnoreCase(fields[f]->FieldName(), platform::Trim(name))) {
          s.field = static_cast<int>(f);
          break;
        }
      }
    }
    if (s.field >= 0) s.type = fields[static_cast<size_t>(s.field)]->TypeLetter();
    shown.push_back(s);
  }
  return shown;
}

DatasetModel::Line DatasetModel::MakeLine(const dataset::TTzDbf::TViewRow& row,
                                          const std::vector<Shown>& shown) const {
  Line line;
  line.recno = row.recno;
  line.texts.reserve(shown.size());
  const auto& fields = dataset_.Fields();
  for (const Shown& s : shown) {
    // A field the row carries no value for gives an empty text, keeping texts one per column.
    if (s.field < 0 || static_cast<size_t>(s.field) >= row.values.size()) {
      line.texts.emplace_back();
      continue;
    }
    const dataset::TField& field = *fields[static_cast<size_t>(s.field)];
    line.texts.push_back(Q(shell::FieldDisplayText(dataset_.engine(), s.type, field.Decimals(),
                                                   row.values[static_cast<size_t>(s.field)])));
  }
  return line;
}

void DatasetModel::Sync() {
  if (!dataset_.Active()) {
    shown_.clear();
    Replace({}, -1);
    return;
  }
  // The active record stays on its line; when it moved to another line of those shown, it
  // goes there.
  int wanted = active_ < 0 ? 0 : active_;
  const int32_t recno = dataset_.RecNo();
  for (size_t line = 0; line < rows_.size(); ++line) {
    if (rows_[line].recno == recno && recno != 0) {
      wanted = static_cast<int>(line);
      break;
    }
  }
  std::vector<dataset::TTzDbf::TViewRow> rows;
  int active = -1;
  try {
    rows = dataset_.ReadViewRows(lines_, std::min(wanted, lines_ - 1), &active);
  } catch (const std::exception&) {
    // The table cannot be read now (another station holds its index too long): the grid keeps
    // what it showed, and the operation that moved the dataset reports the failure.
    return;
  }
  // The field lookup is redone on each read, so it follows the fields of the dataset as now open.
  shown_ = ShownFields();
  std::vector<Line> lines;
  lines.reserve(rows.size());
  for (const auto& row : rows)
    lines.push_back(MakeLine(row, shown_));
  Replace(std::move(lines), active);
}

void DatasetModel::Replace(std::vector<Line> lines, int active) {
  const int before = static_cast<int>(rows_.size());
  const int after = static_cast<int>(lines.size());
  // Row count changes are announced inside begin/end pairs first: going from 10 to 6 lines removes
  // rows 6 to 9, then rows 0 to 5 get the new texts through dataChanged.
  if (after < before) {
    beginRemoveRows(QModelIndex(), after, before - 1);
    rows_.resize(static_cast<size_t>(after));
    endRemoveRows();
  } else if (after > before) {
    beginInsertRows(QModelIndex(), before, after - 1);
    rows_.resize(static_cast<size_t>(after));
    endInsertRows();
  }
  rows_ = std::move(lines);
  active_ = active;
  // The check avoids building an invalid index when there are no rows or no columns.
  if (after > 0 && ColumnCount() > 0) {
    Q_EMIT dataChanged(index(0, 0), index(after - 1, ColumnCount() - 1),
                       {Qt::DisplayRole, Qt::TextAlignmentRole});
  }
  // synced goes out on every replace, even one that changed nothing, so the grid always re-places
  // its selection.
  Q_EMIT synced(active_);
}

void DatasetModel::UpdateActiveLine() {
  // With no active line there is nothing shown to patch.
  if (active_ < 0 || static_cast<size_t>(active_) >= rows_.size() || !dataset_.Active()) return;
  int active = -1;
  const std::vector<dataset::TTzDbf::TViewRow> rows = dataset_.ReadViewRows(1, 0, &active);
  if (active != 0) return;
  rows_[static_cast<size_t>(active_)] = MakeLine(rows.front(), shown_);
  if (ColumnCount() > 0) {
    Q_EMIT dataChanged(index(active_, 0), index(active_, ColumnCount() - 1), {Qt::DisplayRole});
  }
}

// --- The model
// -------------------------------------------------------------------------------------

int DatasetModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the root has rows and columns.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const Line& line = rows_[static_cast<size_t>(index.row())];
  const auto column = static_cast<size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return column < line.texts.size() ? line.texts[column] : QString();
    case Qt::TextAlignmentRole: {
      // Alignment follows the field's type letter as of the last read.
      const bool right = column < shown_.size() && shell::RightAligned(shown_[column].type);
      return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
      return {};
  }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and sections out of range go to the base class.
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const Column* column = columns_.empty() ? nullptr : &columns_[static_cast<size_t>(section)];
  switch (role) {
    case Qt::DisplayRole:
      // Without set columns each title is the field name.
      return column != nullptr ? column->title : Q(ColumnField(section));
    case Qt::FontRole: {
      // Titles are plain; the underlined one marks the search column.
      QFont font = QApplication::font("QHeaderView");
      font.setBold(false);
      font.setUnderline(column != nullptr && column->underlined);
      return font;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignCenter);
    default:
      return {};
  }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
  // Cells are enabled and selectable but never editable.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace rotu::ui
