#pragma once

// What the renderer needs of a table: walking its records in order and reading their fields by
// name, and xBase expressions over the current record. Tables are found by the component name a
// layout gives them ("TB_ARTICULOS").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rotu::report {

// A field's value. Text is UTF-8.
struct FieldValue {
  enum class Type { kNull, kText, kNumber, kDate, kLogical };

  Type type = Type::kNull;
  std::string text;   // kText (memo texts included)
  double number = 0;  // kNumber
  int year = 0;       // kDate
  int month = 0;
  int day = 0;
  bool logical = false;  // kLogical

  static FieldValue Null() { return {}; }
  static FieldValue Text(std::string value) {
    FieldValue v;
    v.type = Type::kText;
    v.text = std::move(value);
    return v;
  }
  static FieldValue Number(double value) {
    FieldValue v;
    v.type = Type::kNumber;
    v.number = value;
    return v;
  }
  static FieldValue Date(int y, int m, int d) {
    FieldValue v;
    v.type = Type::kDate;
    v.year = y;
    v.month = m;
    v.day = d;
    return v;
  }
  static FieldValue Logical(bool value) {
    FieldValue v;
    v.type = Type::kLogical;
    v.logical = value;
    return v;
  }
};

struct FieldInfo {
  std::string name;  // as the table stores it (upper case for DBF tables)
  char type = 'C';   // C N F L D M
  int length = 0;
  int decimals = 0;
};

// A compiled xBase expression bound to one data source; evaluated for its current record.
class ReportExpression {
 public:
  virtual ~ReportExpression() = default;
  // The value for the current record; false with a reason when the evaluation fails.
  virtual bool Evaluate(FieldValue* value, std::string* error) = 0;
};

// One table as the report walks it. Failures return false (or a null value) and leave a reason
// in LastError().
class ReportDataSource {
 public:
  virtual ~ReportDataSource() = default;

  // To the first record; false on failure. Eof() is true at once for an empty table.
  virtual bool First() = 0;
  virtual bool Next() = 0;
  virtual bool Eof() const = 0;
  // The current record's number (from 1).
  virtual int32_t RecNo() const = 0;
  // Back to a record the walk has visited (by its RecNo), to walk on from there in the same
  // order; false on failure. By default the walk starts again and goes forward to it.
  virtual bool GoTo(int32_t recno) {
    if (!First()) return false;
    while (!Eof() && RecNo() != recno) {
      if (!Next()) return false;
    }
    return !Eof();
  }

  virtual const std::vector<FieldInfo>& Fields() const = 0;
  // The index of the field named `name` (compared without regard to case), or -1.
  virtual int FieldIndex(std::string_view name) const = 0;
  // The value of field `index` of the current record: blank numbers and dates are null.
  virtual FieldValue Value(int index) = 0;

  // Compiles an xBase expression against this table; nullptr with a reason in `*error`.
  virtual std::unique_ptr<ReportExpression> Compile(const std::string& expression,
                                                    std::string* error) = 0;

  virtual const std::string& LastError() const = 0;
};

// The tables a report can name, by component name.
class TableRegistry {
 public:
  virtual ~TableRegistry() = default;
  // The table of component `component` (compared without regard to case), opened and on its
  // first record; nullptr with a reason in `*error` when there is no such component or it
  // cannot be opened. The registry keeps ownership; the same object is returned for the same
  // component.
  virtual ReportDataSource* Find(const std::string& component, std::string* error) = 0;
};

}  // namespace rotu::report
