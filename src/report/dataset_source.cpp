/*
 * Adapts a TTzDbf dataset to ReportDataSource: record moves and field reads go through the
 * dataset, while expressions and the raw blank checks go through the table engine on the dataset's
 * work area. Each engine step holds an AreaScope, which selects that work area, brings the engine
 * to the dataset's record, turns error reporting off, and puts all of it back when it ends.
 * Dataset exceptions become false or null results with the reason in LastError, and engine
 * failures are read from the engine's last error text. Text crosses the boundary in the tables'
 * ANSI code page and is converted to and from UTF-8 here.
 */
#include "report/dataset_source.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dataset/tzdbf.h"
#include "engine/index/expression.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace rotu::report {
namespace {

using dataset::TTzDbf;

// Puts the engine on the dataset's work area and active record, with error reporting off
// (failures come back as results), and restores the current area and the reporting switch.
class AreaScope {
 public:
  // Members initialise in declaration order, so the current area, the reporting switch's previous
  // value and the ansi flag are saved before anything below changes them.
  explicit AreaScope(TTzDbf& table)
      : engine_(table.engine()),
        area_(engine_.current_area()),
        reporting_(engine_.SetErrorReporting(false)),
        ansi_(engine_.settings.ansi) {
    engine_.LastErrorText();  // forget an earlier error, so that the next one is ours
    engine::Select(engine_, table.WorkAreaNumber());
    engine_.settings.ansi = table.TableLanguage() == dataset::TTableLanguage::tlAnsi;
    // The dataset moves the work area as it moves; a report only reads, but an expression
    // must see the record the report shows.
    const engine::WorkArea* area = engine::CurrentWorkArea(engine_);
    // The engine is moved only when the dataset has a positive record number that differs from the
    // engine's. Without an active record, the engine stays where it is.
    if (area != nullptr && table.RecNo() > 0 && area->dbf.current_record != table.RecNo()) {
      engine::GO(engine_, table.RecNo());
    }
  }
  // Restores what the constructor saved: the ansi flag, the selected area and the reporting
  // switch.
  ~AreaScope() {
    engine_.settings.ansi = ansi_;
    engine_.set_current_area(area_);
    engine_.SetErrorReporting(reporting_);
  }
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

  // An empty result means no failure, since the constructor has already read away any earlier
  // error. Multi-line messages are joined: "A\r\nB" becomes "A: B".
  std::string TakeError() {
    std::string text = engine_.LastErrorText();
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
      text.replace(at, 2, ": ");
    return text;
  }

 private:
  engine::Engine& engine_;
  int area_;
  bool reporting_;
  bool ansi_;
};

class DatasetSource;

// It owns the engine expression and frees it on destruction, and it refers to its source, so it
// must be destroyed before that source and its dataset.
class DatasetExpression : public ReportExpression {
 public:
  DatasetExpression(DatasetSource& source, engine::CompiledExpr* expr)
      : source_(source), expr_(expr) {}
  ~DatasetExpression() override;
  bool Evaluate(FieldValue* value, std::string* error) override;

 private:
  DatasetSource& source_;
  engine::CompiledExpr* expr_;
};

// A day number that JulianToDate rejects gives a null value instead of a date.
FieldValue DateValue(double julian) {
  int y = 0;
  int m = 0;
  int d = 0;
  if (!engine::JulianToDate(julian, &y, &m, &d)) return FieldValue::Null();
  return FieldValue::Date(y, m, d);
}

class DatasetSource : public ReportDataSource {
 public:
  // The copies keep the dataset's field order, which Value relies on when it indexes
  // table_.Fields() by the same number.
  explicit DatasetSource(TTzDbf& table) : table_(table) {
    for (const auto& field : table.Fields()) {
      fields_.push_back(
          {field->FieldName(), field->TypeLetter(), field->Size(), field->Decimals()});
    }
  }

  bool First() override {
    return Guard([&] { table_.First(); });
  }
  bool Next() override {
    return Guard([&] { table_.Next(); });
  }
  bool GoTo(int32_t recno) override {
    return Guard([&] { table_.GotoBookmark(recno); });
  }
  // A closed or empty dataset also counts as at its end, so walking it yields no records and Value
  // returns null.
  bool Eof() const override { return !table_.Active() || table_.Eof() || table_.IsEmpty(); }
  int32_t RecNo() const override { return table_.RecNo(); }

  const std::vector<FieldInfo>& Fields() const override { return fields_; }

  // The name is trimmed and compared without regard to case: " codigo " finds CODIGO.
  int FieldIndex(std::string_view name) const override {
    const std::string wanted = platform::Trim(name);
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (platform::EqualsIgnoreCase(fields_[i].name, wanted)) return static_cast<int>(i);
    }
    return -1;
  }

  // An index out of range, or no current record, gives null. A thrown error also gives null, with
  // the reason left in last_error_.
  FieldValue Value(int index) override {
    if (index < 0 || index >= static_cast<int>(fields_.size()) || Eof()) return FieldValue::Null();
    try {
      const dataset::TField& field = *table_.Fields()[static_cast<size_t>(index)];
      const dataset::FieldValue v = field.Value();
      if (StoredBlank(field, v)) return FieldValue::Null();
      using Kind = dataset::FieldValue::Kind;
      switch (v.kind()) {
        case Kind::kNull:
          return FieldValue::Null();
        case Kind::kText:
          return FieldValue::Text(Utf8(v.text()));
        case Kind::kInteger:
          return FieldValue::Number(static_cast<double>(v.integer()));
        case Kind::kDouble:
          return FieldValue::Number(v.number());
        case Kind::kBool:
          return FieldValue::Logical(v.boolean());
        case Kind::kDate:
          return DateValue(v.julian());
      }
    } catch (const std::exception& error) {
      last_error_ = table_.Name() + ": " + error.what();
    }
    return FieldValue::Null();
  }

  std::unique_ptr<ReportExpression> Compile(const std::string& expression,
                                            std::string* error) override {
    // The scope keeps the table's work area selected while AssignExpr runs, so field names resolve
    // against this table.
    AreaScope scope(table_);
    size_t missing = 0;
    const std::string ansi =
        platform::FromUtf8(table_.engine().codepages().ansi(), expression, &missing);
    // Any character the code page cannot hold rejects the expression instead of compiling a
    // substitute.
    if (missing > 0) {
      *error = "the expression has characters the tables' code page cannot hold";
      return nullptr;
    }
    engine::CompiledExpr* expr = engine::AssignExpr(table_.engine(), ansi);
    if (expr == nullptr) {
      *error = scope.TakeError();
      return nullptr;
    }
    return std::make_unique<DatasetExpression>(*this, expr);
  }

  const std::string& LastError() const override { return last_error_; }

  TTzDbf& table() { return table_; }
  std::string Utf8(std::string_view ansi) const {
    return platform::ToUtf8(table_.engine().codepages().ansi(), ansi);
  }

 private:
  // Turns a dataset exception into false, with the message prefixed by the table's name.
  template <typename Step>
  bool Guard(Step step) {
    try {
      step();
      return true;
    } catch (const std::exception& error) {
      last_error_ = table_.Name() + ": " + error.what();
      return false;
    }
  }

  // Whether a number or logical field of the active record is stored blank (a logical also when
  // it holds no truth value), which the dataset reads as 0 or false.
  bool StoredBlank(const dataset::TField& field, const dataset::FieldValue& value) {
    // Only N and F fields holding 0, and L fields, go on to read the raw record; anything else
    // returns before touching the engine.
    const char type = field.TypeLetter();
    const bool number = type == 'N' || type == 'F';
    if (type != 'L' && !(number && value.ToDouble() == 0)) return false;
    AreaScope scope(table_);
    const engine::WorkArea* area = engine::CurrentWorkArea(table_.engine());
    // The raw buffer is read only when the engine's work area is on the dataset's record.
    // Otherwise the value counts as not blank.
    if (area == nullptr || table_.RecNo() <= 0 || area->dbf.current_record != table_.RecNo()) {
      return false;
    }
    // FieldNo counts from 1; offset and length locate the field's bytes in the raw record.
    const engine::FieldDesc& desc = area->dbf.fields[static_cast<size_t>(field.FieldNo() - 1)];
    const std::string_view stored(
        reinterpret_cast<const char*>(area->dbf.record.data()) + desc.offset, desc.length);
    if (type == 'L') {
      // A logical is blank when its first byte is not one of the eight truth letters, a space for
      // example.
      return stored.empty() || std::string_view("TtYyFfNn").find(stored[0]) == std::string::npos;
    }
    // A number is blank only when all its bytes are spaces or NULs; a stored "0" keeps its value
    // of 0.
    return stored.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
  }

  TTzDbf& table_;
  std::vector<FieldInfo> fields_;
  std::string last_error_;
};

// Freeing runs under the scope too, with the table's work area selected.
DatasetExpression::~DatasetExpression() {
  AreaScope scope(source_.table());
  engine::FreeExpr(source_.table().engine(), expr_);
}

bool DatasetExpression::Evaluate(FieldValue* value, std::string* error) {
  engine::Engine& e = source_.table().engine();
  AreaScope scope(source_.table());
  const engine::ExprValue v = engine::EvaluateValue(e, expr_);
  // Failure is detected by the error text, not by the returned value.
  if (std::string failure = scope.TakeError(); !failure.empty()) {
    *error = std::move(failure);
    return false;
  }
  switch (v.type) {
    case 'C':
    case 'M':
      *value = FieldValue::Text(source_.Utf8(v.text));
      break;
    case 'N':
      *value = FieldValue::Number(v.number);
      break;
    case 'D':
      *value = DateValue(v.number);
      break;
    // Any type other than C, M, N or D is read as a logical, and a nonzero value is true.
    default:
      *value = FieldValue::Logical(v.logical != 0);
      break;
  }
  return true;
}

}  // namespace

// The source keeps a reference to `table`, which must outlive it.
std::unique_ptr<ReportDataSource> MakeDatasetSource(dataset::TTzDbf& table) {
  return std::make_unique<DatasetSource>(table);
}

}  // namespace rotu::report
