#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dataset/tzdbf.h"

namespace rotu::ui {

// A table model over a dataset for a grid, as a grid over a cursor-style dataset works: the
// model holds only the lines the grid shows, read from the file around the dataset's active
// record in its current order, with its filter and hidden deleted records applied, so a table
// of ten records and one of millions cost the same. Row r is line r of the grid; the active
// record is on `ActiveLine()`, where it stays as the dataset moves within the lines, the lines
// following it once it moves past them.
//
// The model follows the dataset's data events: every move and change (a refresh, a new order,
// a filter, a post) reads the lines again from the file, so the grid also shows what other
// stations have written since. Texts are decoded from the table's code page; numbers show the
// regional decimal separator.
class DatasetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // A column of the grid: a field of the dataset by name (any case; a name the table lacks
  // gives an empty column), its title, and whether the title is underlined.
  struct Column {
    std::string field;
    QString title;
    bool underlined = false;
  };

  // REQUIRES: `dataset` outlives the model.
  explicit DatasetModel(dataset::TTzDbf& dataset, QObject* parent = nullptr);
  ~DatasetModel() override;

  dataset::TTzDbf& dataset() const { return dataset_; }

  // The columns, left to right. Without any, the grid shows every field under its name.
  void SetColumns(std::vector<Column> columns);
  void SetColumnTitle(int column, const QString& title, bool underlined);
  int ColumnCount() const;
  // The name of the field column `column` shows ("" for none).
  std::string ColumnField(int column) const;

  // How many lines the grid shows (at least 1).
  void SetLineCount(int lines);
  int line_count() const { return lines_; }
  // The active record's line; -1 when the dataset shows no record.
  int ActiveLine() const { return active_; }
  // The record number on a line (0 for none).
  int32_t RecNoAt(int line) const;

  // Reads the lines around the active record again, keeping it on its line (or on the line it
  // moved to within the lines shown).
  void Sync();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 Q_SIGNALS:
  // The lines were read again; the active record is on `line` (-1 for none).
  void synced(int line);

 private:
  struct Line {
    int32_t recno = 0;
    std::vector<QString> texts;  // one per column
  };
  struct Shown {
    int field = -1;  // index into the dataset's fields, -1 for none
    char type = 'C';
  };

  void OnDataEvent(dataset::DataEvent event);
  // The fields the columns show, looked up in the open dataset.
  std::vector<Shown> ShownFields() const;
  Line MakeLine(const dataset::TTzDbf::TViewRow& row, const std::vector<Shown>& shown) const;
  void Replace(std::vector<Line> lines, int active);
  void UpdateActiveLine();

  dataset::TTzDbf& dataset_;
  int observer_ = 0;
  std::vector<Column> columns_;
  std::vector<Line> rows_;
  std::vector<Shown> shown_;  // what each column shows, as of the last read
  int lines_ = 1;
  int active_ = -1;
};

}  // namespace rotu::ui
